/*
 * Turns the command's arguments into options, has the export written, then prints the counts of
 * the manifest that comes back. The arguments are checked in full before anything is written, so a
 * wrong one leaves the disk untouched. Help goes to the standard output, while problems go to
 * stderr with their own exit code.
 */
#include "tools/sample/sample_command.h"

#include <cstdio>
#include <optional>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "tools/sample/sample_export.h"

namespace {

// The largest scale accepted, itself included: 20 times 20,000 makes 400,000 patients.
constexpr double kLargestScale = 20;

const char kUsage[] =
    "usage : qnimport sample --out DOSSIER [--scale X] [--seed N] [--letters DOSSIER]\n"
    "  --out      dossier de l'export d'exemple (créé au besoin)\n"
    "  --scale    taille du cabinet : 1 = environ 20 000 patients ; 0.01 par défaut\n"
    "  --seed     graine du tirage (1 par défaut) : même graine et même taille, mêmes fichiers\n"
    "  --letters  dossier des courriers (DOSSIER/Courrier par défaut)\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "%s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

// Reads the arguments as pairs of a name and a value, in any order. When an option is repeated,
// the last value wins. An empty result means that something was wrong, without saying what.
std::optional<sample::SampleOptions> ParseOptions(const QStringList& args) {
  sample::SampleOptions options;
  for (qsizetype i = 0; i < args.size(); i += 2) {
    // A last name without its value, as in "--out" alone.
    if (i + 1 >= args.size()) return std::nullopt;
    const QString& name = args[i];
    const QString& value = args[i + 1];
    bool ok = true;
    if (name == "--out") {
      options.exportFolder = value;
    } else if (name == "--letters") {
      options.lettersFolder = value;
    } else if (name == "--scale") {
      // Both comparisons are false for NaN, and infinity exceeds the limit, so neither gets
      // through even where the conversion accepts it.
      options.scale = value.toDouble(&ok);
      ok = ok && options.scale > 0 && options.scale <= kLargestScale;
    } else if (name == "--seed") {
      options.seed = value.toULongLong(&ok);
    } else {
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  // The only option without a usable default. This also refuses an empty value given to --out.
  if (options.exportFolder.isEmpty()) return std::nullopt;
  return options;
}

void PrintSummary(const sample::SampleManifest& manifest, const sample::SampleOptions& options) {
  std::printf("Export d'exemple écrit dans %s (graine %llu, taille %g)\n",
              options.exportFolder.toLocal8Bit().constData(),
              static_cast<unsigned long long>(manifest.seed), manifest.scale);
  for (const auto& [file, count] : manifest.records)
    std::printf("  %-28s %9lld enregistrements\n", file.c_str(), static_cast<long long>(count));
  std::printf("Attendu d'une importation complète :\n");
  for (const auto& [key, count] : manifest.expected)
    std::printf("  %-40s %9lld\n", key.c_str(), static_cast<long long>(count));
}

}  // namespace

int RunSampleCommand(const QStringList& args) {
  // Recognised only as the sole argument; beside others it reaches ParseOptions, which refuses it
  // as an unknown name.
  if (args == QStringList{"--help"}) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::optional<sample::SampleOptions> options = ParseOptions(args);
  if (!options) return Usage("Arguments incorrects.");
  try {
    sample::SampleManifest manifest = sample::WriteSampleExport(*options);
    PrintSummary(manifest, *options);
    return 0;
  } catch (const platform::Error& error) {
    // The message is built in the ANSI code page, so it is converted before printing.
    std::fprintf(stderr, "Erreur : %s\n", platform::AnsiToUtf8(error.what()).c_str());
    return 1;
  }
}
