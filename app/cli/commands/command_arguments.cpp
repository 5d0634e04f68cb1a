/*
 * Turns a command's words into a filled QCommandLineParser, or into printed text and an exit code
 * when the command ends there. A failed parse goes through ParseProblem for its French wording,
 * then to UsageError, which prints it. A nullopt tells the caller to go on and read its options
 * from the parser it passed in.
 */
#include "app/cli/commands/command_arguments.h"

#include <cstdio>

#include "app/cli/commands/command_help.h"

namespace app {
namespace {

// The option named by a word of the command line ("--alias=X" names alias).
const QCommandLineOption* OptionOfWord(const QList<QCommandLineOption>& options, const QString& word) {
  if (!word.startsWith(QLatin1Char('-'))) return nullptr;
  QString name = word.mid(word.startsWith(QStringLiteral("--")) ? 2 : 1);
  // Without an "=", indexOf gives -1 and left(-1) returns the whole string, so "--alias" and
  // "--alias=X" both end up as "alias".
  name = name.left(name.indexOf(QLatin1Char('=')));
  for (const QCommandLineOption& option : options) {
    if (option.names().contains(name)) return &option;
  }
  return nullptr;
}

// QCommandLineParser's own messages are English: the user reads French.
QString ParseProblem(const QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                     const QStringList& arguments) {
  if (!parser.unknownOptionNames().isEmpty()) {
    const QString name = parser.unknownOptionNames().first();
    // The parser reports names without their dashes, so they are put back by length: "x" is shown
    // as "-x", "foo" as "--foo".
    return QStringLiteral("option inconnue « %1%2 »").arg(name.size() == 1 ? "-" : "--", name);
  }
  if (!arguments.isEmpty()) {
    const QString& last = arguments.last();
    const QCommandLineOption* option = OptionOfWord(options, last);
    // An option that takes a value but ends the line has nothing left to read: a final "--base"
    // gives "--base attend une valeur (DOSSIER)". A word with "=" brings its own value, so it is
    // not the culprit.
    if (option != nullptr && !option->valueName().isEmpty() && !last.contains(QLatin1Char('='))) {
      return QStringLiteral("%1 attend une valeur (%2)").arg(last, option->valueName());
    }
  }
  return QStringLiteral("arguments incorrects (%1)").arg(parser.errorText());
}

}  // namespace

std::optional<int> ParseCommandArguments(const Command& command, QCommandLineParser& parser,
                                         const QList<QCommandLineOption>& options,
                                         const QStringList& arguments) {
  parser.addOptions(options);
  parser.addOption(HelpOption());
  // parse() skips the first word as the program's name; without "qnimport" in front, the command's
  // first argument would be lost. Help is looked at only after a successful parse, so an unknown
  // option next to --help is still a usage error.
  if (!parser.parse(QStringList{QStringLiteral("qnimport")} + arguments)) {
    return UsageError(command, ParseProblem(parser, options, arguments));
  }
  if (parser.isSet(QStringLiteral("help"))) {
    PrintOut(FormatHelp(command.Help()));
    return kExitDone;
  }
  return std::nullopt;
}

int UsageError(const Command& command, const QString& problem) {
  PrintError(QStringLiteral("qnimport %1 : %2\nVoir : qnimport help %1\n").arg(command.Name(), problem));
  return kExitUsage;
}

void PrintOut(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fflush(stdout);
}

void PrintError(const QString& text) {
  std::fputs(text.toUtf8().constData(), stderr);
  std::fflush(stderr);
}

}  // namespace app
