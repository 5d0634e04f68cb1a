/*
 * Writes an invented practice's export and prints what it contains. Run parses the words, turns
 * them into SampleOptions, looks for folders that already hold something, and only then calls the
 * writer, whose manifest feeds the summary. A usage error, a refusal or a negative answer
 * therefore ends the command before anything is written. The streams chosen at construction serve
 * the question about occupied folders; the summary goes to stdout whatever they are.
 */
#include "app/cli/commands/sample_command.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QDir>
#include <cstdio>
#include <variant>

#include "app/cli/commands/command_arguments.h"
#include "app/cli/commands/command_help.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "tools/sample/sample_export.h"

namespace app {
namespace {

// Upper bound of --scale, inclusive: 20 is accepted and 20.5 is a usage error. The message of
// ReadOptions quotes this constant, so the two stay in step.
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

const QCommandLineOption kForce(QStringLiteral("force"),
                                QStringLiteral("écrit par-dessus les fichiers des dossiers qui en contiennent déjà\n"
                                               "(sans cette option : question sur un terminal, refus sinon)"));

const QCommandLineOption kLongHistories(QStringLiteral("long-histories"),
                                        QStringLiteral("ajoute un patient de 15 000 antécédents et une consultation\n"
                                                       "de 5 000 détails (pour mesurer l'importation)"));

// One list serves both the parser in Run and the help, so an option added here is accepted and
// documented at once. One left out is unknown to the parser, although ReadOptions may ask for it.
QList<QCommandLineOption> Options() { return {kOut, kScale, kSeed, kLetters, kLongHistories, kForce}; }

// A missing folder holds nothing. Subfolders and hidden entries count, so a folder with just a dot
// file in it is already occupied.
bool HoldsFiles(const QString& folder) {
  const QDir dir(folder);
  return dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The folders the sample would write into that already hold something: the
// export folder, or else the letters folder.
QStringList OccupiedFolders(const sample::SampleOptions& options) {
  // Without --letters the folder examined is the default one named in that option's help: for
  // --out /tmp/ex it is /tmp/ex/Courrier.
  const QString letters = options.lettersFolder.isEmpty() ? options.exportFolder + QStringLiteral("/Courrier")
                                                          : options.lettersFolder;
  QStringList occupied;
  if (HoldsFiles(options.exportFolder)) occupied << options.exportFolder;
  // The default letters folder lies inside the export folder, so files in it already make the
  // export folder occupied; the test keeps one cause from being reported twice.
  if (HoldsFiles(letters) && !occupied.contains(options.exportFolder)) occupied << letters;
  return occupied;
}

// The separator closes one pair of quotes and opens the next: a and b give « a », « b ».
QString Quoted(const QStringList& folders) {
  return QStringLiteral("« ") + folders.join(QStringLiteral(" », « ")) + QStringLiteral(" »");
}

// The character is kept as an int so that EOF stays distinct from every byte. The newline is
// consumed but not returned, and a last line without one is returned as it stands; at the end of
// input the result is empty.
std::string ReadAnswerLine(FILE* in) {
  std::string line;
  for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) line += static_cast<char>(c);
  return line;
}

// The options' values; a text naming the wrong one otherwise.
std::variant<sample::SampleOptions, QString> ReadOptions(const QCommandLineParser& parser) {
  // Scale and seed are assigned only when their option is present; otherwise the defaults of
  // SampleOptions hold.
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
  options.longHistories = parser.isSet(kLongHistories);
  return options;
}

void PrintSummary(const sample::SampleManifest& manifest, const sample::SampleOptions& options) {
  // Seed and scale are read from the manifest, not from the options, which supply just the folder
  // name here.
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

SampleCommand::SampleCommand() {
  // Input counts as a terminal only if the output is one too. With the output redirected to a file
  // the question would not be seen and the command would seem to hang, so MayWriteOver refuses at
  // once.
  streams_.outIsTerminal = isatty(fileno(stdout)) != 0;
  streams_.inIsTerminal = streams_.outIsTerminal && isatty(fileno(stdin)) != 0;
}

// Asked on the terminal until answered; refused (with what to do) without one.
bool SampleCommand::MayWriteOver(const QStringList& occupied) const {
  const QString what = (occupied.size() == 1 ? QStringLiteral("le dossier %1 contient déjà des fichiers")
                                             : QStringLiteral("les dossiers %1 contiennent déjà des fichiers"))
                           .arg(Quoted(occupied));
  if (!streams_.inIsTerminal) {
    PrintError(QStringLiteral("qnimport sample : %1 : choisissez un dossier vide, ou --force pour écrire "
                              "par-dessus.\n")
                   .arg(what));
    return false;
  }
  for (;;) {
    // The same phrase follows a colon in the refusal and opens the sentence here, so its first
    // letter is raised: "le dossier" becomes "Le dossier".
    const QString question = what.left(1).toUpper() + what.mid(1);
    std::fprintf(streams_.out, "%s : les remplacer par ceux de l'exemple ? [o/n] ", question.toUtf8().constData());
    std::fflush(streams_.out);
    const QString answer = QString::fromUtf8(ReadAnswerLine(streams_.in)).trimmed().toUpper();
    if (answer == QLatin1String("O") || answer == QLatin1String("OUI")) return true;
    // The end of input counts as no; without that test a closed input would repeat the question
    // for ever. It comes after the test for yes, so a final "o" without a newline is still
    // accepted. Any other answer asks again.
    if (answer == QLatin1String("N") || answer == QLatin1String("NON") || std::feof(streams_.in)) {
      std::fprintf(streams_.out, "Rien n'a été écrit.\n");
      std::fflush(streams_.out);
      return false;
    }
  }
}

QString SampleCommand::Summary() const { return QStringLiteral("écrit l'export d'un cabinet d'exemple"); }

CommandHelp SampleCommand::Help() const {
  CommandHelp help;
  help.name = Name();
  help.synopsis =
      QStringLiteral("--out DOSSIER [--scale X] [--seed N] [--letters DOSSIER] [--long-histories] [--force]");
  help.description = QStringLiteral(
      "Écrit l'export texte d'un cabinet de pneumologie inventé, ses courriers, et\n"
      "affiche ce qu'il contient et ce qu'une importation complète en donne.");
  help.options = Options();
  help.exitCodes = QStringLiteral(
      "0 export écrit, 1 un fichier n'a pas pu être écrit ou un dossier qui contient\n"
      "déjà des fichiers n'a pas été remplacé, 2 erreur d'utilisation.");
  return help;
}

int SampleCommand::Run(const QStringList& arguments) {
  QCommandLineParser parser;
  if (const auto exit = ParseCommandArguments(*this, parser, Options(), arguments)) return *exit;
  if (!parser.positionalArguments().isEmpty()) {
    return UsageError(*this, QStringLiteral("argument inconnu « %1 »").arg(parser.positionalArguments().first()));
  }
  const auto read = ReadOptions(parser);
  // The variant holds either a message or the options. Returning on the message here is what makes
  // the std::get on the next line valid.
  if (const QString* problem = std::get_if<QString>(&read)) return UsageError(*this, *problem);
  const auto& options = std::get<sample::SampleOptions>(read);
  const QStringList occupied = OccupiedFolders(options);
  // The tests run from left to right: with --force, or when nothing is occupied, MayWriteOver is
  // not called and no question appears.
  if (!occupied.isEmpty() && !parser.isSet(kForce) && !MayWriteOver(occupied)) return kExitFailed;
  try {
    // The export is written before PrintSummary starts, because the manifest is its argument. If
    // writing throws a platform::Error, no summary is printed and the command fails with the
    // reason.
    PrintSummary(sample::WriteSampleExport(options), options);
    return kExitDone;
  } catch (const platform::Error& error) {
    PrintError(QStringLiteral("Erreur : %1\n").arg(platform::AnsiToQString(error.what())));
    return kExitFailed;
  }
}

}  // namespace app
