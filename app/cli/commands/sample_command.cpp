#include "app/cli/commands/sample_command.h"

#include <QCommandLineParser>
#include <cstdio>
#include <variant>

#include "app/cli/commands/command_arguments.h"
#include "app/cli/commands/command_help.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "tools/sample/sample_export.h"

namespace app {
namespace {

constexpr double kLargestScale = 20;

const QCommandLineOption kOut(QStringLiteral("out"), QStringLiteral("dossier de l'export d'exemple (créé au besoin)"),
                              QStringLiteral("DOSSIER"));
const QCommandLineOption kScale(QStringLiteral("scale"),
                                QStringLiteral("taille du cabinet : 1 = environ 20 000 patients ; 0.01 par défaut"),
                                QStringLiteral("X"));
const QCommandLineOption kSeed(QStringLiteral("seed"),
                               QStringLiteral("graine du tirage (1 par défaut) : même graine et même taille,\n"
                                              "mêmes fichiers"),
                               QStringLiteral("N"));
const QCommandLineOption kLetters(QStringLiteral("letters"),
                                  QStringLiteral("dossier des courriers (DOSSIER/Courrier par défaut)"),
                                  QStringLiteral("DOSSIER"));

QList<QCommandLineOption> Options() { return {kOut, kScale, kSeed, kLetters}; }

// The options' values; a text naming the wrong one otherwise.
std::variant<sample::SampleOptions, QString> ReadOptions(const QCommandLineParser& parser) {
  sample::SampleOptions options;
  options.exportFolder = parser.value(kOut);
  options.lettersFolder = parser.value(kLetters);
  if (options.exportFolder.isEmpty()) return QStringLiteral("--out est obligatoire");
  bool ok = true;
  if (parser.isSet(kScale)) {
    options.scale = parser.value(kScale).toDouble(&ok);
    if (!ok || options.scale <= 0 || options.scale > kLargestScale) {
      return QStringLiteral("--scale attend un nombre plus grand que 0, %1 au plus").arg(kLargestScale);
    }
  }
  if (parser.isSet(kSeed)) {
    options.seed = parser.value(kSeed).toULongLong(&ok);
    if (!ok) return QStringLiteral("--seed attend un entier positif");
  }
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
  std::fflush(stdout);
}

}  // namespace

QString SampleCommand::Summary() const { return QStringLiteral("écrit l'export d'un cabinet d'exemple"); }

CommandHelp SampleCommand::Help() const {
  CommandHelp help;
  help.name = Name();
  help.synopsis = QStringLiteral("--out DOSSIER [--scale X] [--seed N] [--letters DOSSIER]");
  help.description = QStringLiteral(
      "Écrit l'export texte d'un cabinet de pneumologie inventé, ses courriers, et\n"
      "affiche ce qu'il contient et ce qu'une importation complète en donne.");
  help.options = Options();
  help.exitCodes = QStringLiteral(
      "0 export écrit, 1 un fichier n'a pas pu être écrit, 2 erreur d'utilisation.");
  return help;
}

int SampleCommand::Run(const QStringList& arguments) {
  QCommandLineParser parser;
  if (const auto exit = ParseCommandArguments(*this, parser, Options(), arguments)) return *exit;
  if (!parser.positionalArguments().isEmpty()) {
    return UsageError(*this, QStringLiteral("argument inconnu « %1 »").arg(parser.positionalArguments().first()));
  }
  const auto read = ReadOptions(parser);
  if (const QString* problem = std::get_if<QString>(&read)) return UsageError(*this, *problem);
  const auto& options = std::get<sample::SampleOptions>(read);
  try {
    PrintSummary(sample::WriteSampleExport(options), options);
    return kExitDone;
  } catch (const platform::Error& error) {
    PrintError(QStringLiteral("Erreur : %1\n").arg(platform::AnsiToQString(error.what())));
    return kExitFailed;
  }
}

}  // namespace app
