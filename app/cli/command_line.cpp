/*
 * Turns the words typed after the program's name into one action and its exit code. The commands
 * are created anew for each call and kept in one list, which serves both to find the command to
 * run and to write the general help, the man page and the shell completion. The program's own
 * options and the word help are handled before that list is searched; a command then receives the
 * words after its name and decides the rest itself.
 */
#include "app/cli/command_line.h"

#include <memory>
#include <vector>

#include "app/cli/bash_completion.h"
#include "app/cli/commands/check_command.h"
#include "app/cli/commands/command.h"
#include "app/cli/commands/command_arguments.h"
#include "app/cli/commands/dump_command.h"
#include "app/cli/commands/import_command.h"
#include "app/cli/commands/init_base_command.h"
#include "app/cli/commands/restore_command.h"
#include "app/cli/commands/sample_command.h"
#include "app/cli/man_page.h"

namespace app {
namespace {

// Width to which names are padded in the help: "help" gets eight spaces. A longer name is not cut,
// so one of 12 characters or more would touch its summary.
constexpr qsizetype kNameColumn = 12;

// What the program is, in one line: the man page's NAME.
const QString kProgramSummary =
    QStringLiteral("importe l'export texte d'un cabinet de pneumologie dans une base de destination (Paradox ou SQL)");

// The order here is the order of the general help and of the records passed to the man page and
// the completion. A new command has to be added here to be found at all.
std::vector<std::unique_ptr<Command>> Commands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(std::make_unique<ImportCommand>());
  commands.push_back(std::make_unique<CheckCommand>());
  commands.push_back(std::make_unique<InitBaseCommand>());
  commands.push_back(std::make_unique<SampleCommand>());
  commands.push_back(std::make_unique<DumpCommand>());
  commands.push_back(std::make_unique<RestoreCommand>());
  return commands;
}

// The match is exact, case included. The pointer belongs to the list and is valid as long as the
// list is; null when no command has the name.
Command* Find(const std::vector<std::unique_ptr<Command>>& commands, const QString& name) {
  for (const auto& command : commands) {
    if (command->Name() == name) return command.get();
  }
  return nullptr;
}

// The program's own help, without a command.
CommandHelp ProgramHelpContent() {
  // Shared by the general help, the man page and the completion.
  CommandHelp help;
  help.name = QStringLiteral("qnimport");
  help.synopsis = QStringLiteral("[COMMANDE [ARGUMENTS]]");
  help.description = QStringLiteral(
      "Sans commande, ouvre la fenêtre d'importation. Avec une commande, l'exécute\n"
      "sans fenêtre.");
  help.options = {HelpOption(), QCommandLineOption(QStringLiteral("version"), QStringLiteral("affiche la version"))};
  // ProgramHelp takes the first of these sections without a test, so the list must hold at least
  // one.
  help.sections = {QStringLiteral("L'aide d'une commande : qnimport help COMMANDE, ou qnimport COMMANDE --help.")};
  help.exitCodes = QStringLiteral(
      "0 fait, 1 échec (la raison est écrite sur la sortie d'erreur),\n"
      "2 erreur d'utilisation ; chaque commande précise les siens.");
  return help;
}

// The options are written out by hand below rather than taken from the program's record: an option
// added to the record must be added there too.
QString ProgramHelp(const std::vector<std::unique_ptr<Command>>& commands) {
  const CommandHelp program = ProgramHelpContent();
  QString text =
      QStringLiteral("Usage : qnimport %1\n\n%2\n\nCommandes :\n").arg(program.synopsis, program.description);
  for (const auto& command : commands) {
    text += QStringLiteral("  ") + command->Name().leftJustified(kNameColumn) + command->Summary() + '\n';
  }
  // help is no Command of the list, so its line is added by hand.
  text += QStringLiteral("  ") + QStringLiteral("help").leftJustified(kNameColumn) +
          QStringLiteral("affiche l'aide d'une commande\n\n");
  text += QStringLiteral(
      "Options :\n"
      "  -h, --help  affiche cette aide\n"
      "  --version   affiche la version\n\n");
  text += program.sections.first() + QStringLiteral("\n\nCode de sortie : ") + program.exitCodes + '\n';
  return text;
}

QList<CommandHelp> HelpOfEach(const std::vector<std::unique_ptr<Command>>& commands) {
  QList<CommandHelp> helps;
  for (const auto& command : commands) helps << command->Help();
  return helps;
}

int UnknownCommand(const QString& name) {
  PrintError(QStringLiteral("qnimport : commande inconnue « %1 »\nVoir : qnimport --help\n").arg(name));
  return kExitUsage;
}

// The two generator words are compared with the whole list, so they count only when they stand
// alone: `help --man check` goes on to the test for more than one name and ends as a usage error.
int Help(const std::vector<std::unique_ptr<Command>>& commands, const QStringList& names) {
  if (names.isEmpty()) {
    PrintOut(ProgramHelp(commands));
    return kExitDone;
  }
  // What the build installs: the man page and the shell completion.
  if (names == QStringList{QStringLiteral("--man")}) {
    PrintOut(ManPage(ProgramHelpContent(), kProgramSummary, QStringLiteral(QNIMPORT_VERSION), HelpOfEach(commands)));
    return kExitDone;
  }
  if (names == QStringList{QStringLiteral("--bash-completion")}) {
    PrintOut(BashCompletion(ProgramHelpContent().options, HelpOfEach(commands)));
    return kExitDone;
  }
  if (names.size() > 1) {
    PrintError(QStringLiteral("qnimport help : une seule COMMANDE est attendue\nVoir : qnimport --help\n"));
    return kExitUsage;
  }
  // Names reaching this point are looked up like a command to run, and an unknown one gets the
  // same message and exit code.
  const Command* command = Find(commands, names.first());
  if (command == nullptr) return UnknownCommand(names.first());
  PrintOut(FormatHelp(command->Help()));
  return kExitDone;
}

}  // namespace

// The list lives until the return, which keeps the command found in it alive while it runs. The
// first word is read without a test, hence the need for at least one.
int RunCommandLine(const QStringList& words) {
  const std::vector<std::unique_ptr<Command>> commands = Commands();
  const QString& first = words.first();
  if (first == QLatin1String("--version")) {
    PrintOut(QStringLiteral("qnimport %1\n").arg(QStringLiteral(QNIMPORT_VERSION)));
    return kExitDone;
  }
  // Words after --help are dropped here, whereas those after help are passed on as the name to
  // explain.
  if (first == QLatin1String("--help") || first == QLatin1String("-h")) return Help(commands, {});
  if (first == QLatin1String("help")) return Help(commands, words.mid(1));
  Command* command = Find(commands, first);
  if (command == nullptr) return UnknownCommand(first);
  return command->Run(words.mid(1));
}

}  // namespace app
