/*
 * Builds the text of a bash script from the help records that the commands give of themselves, so
 * a command or option described there is completed without an edit here. Each command becomes one
 * branch of a shell case that fills three word lists: its options, those followed by a folder, and
 * those followed by some other value. The shared tail of the script then picks what to offer by
 * looking up the word before the cursor in these lists.
 */
#include "app/cli/bash_completion.h"

#include <QStringList>

namespace app {
namespace {

// Gives the kept options as typed: Qt stores names without dashes, so an option named "h" and
// "help" yields "-h" and "--help".
QStringList Words(const QList<QCommandLineOption>& options, bool (*keep)(const QCommandLineOption&)) {
  QStringList words;
  for (const QCommandLineOption& option : options) {
    if (!keep(option)) continue;
    for (const QString& name : option.names()) words << (name.size() == 1 ? "-" : "--") + name;
  }
  return words;
}

bool Any(const QCommandLineOption&) { return true; }
bool TakesFolder(const QCommandLineOption& option) { return option.valueName() == QLatin1String("DOSSIER"); }
bool TakesFile(const QCommandLineOption& option) { return option.valueName().startsWith(QLatin1String("FICHIER")); }
// File options are left out of both lists on purpose: the script then falls through to its last
// branch, which completes file names.
bool TakesOtherValue(const QCommandLineOption& option) {
  return !option.valueName().isEmpty() && !TakesFolder(option) && !TakesFile(option);
}

// One branch of the case on the command's name.
QString CommandCase(const CommandHelp& command) {
  // The help option is added to a copy, since a command's own list, such as that of check, does
  // not carry it.
  const QList<QCommandLineOption> options = QList<QCommandLineOption>(command.options) << HelpOption();
  return QStringLiteral(
             "    %1)\n"
             "      options=\"%2\"\n"
             "      folders=\"%3\"\n"
             "      values=\"%4\"\n"
             "      ;;\n")
      .arg(command.name, Words(options, Any).join(' '), Words(options, TakesFolder).join(' '),
           Words(options, TakesOtherValue).join(' '));
}

}  // namespace

// For `qnimport check --export` and a Tab on the next word, the branch of check sets the lists,
// the previous word is found among the folders, and folders are offered. That test comes before
// the one for a leading dash, so a word in a value's place is not completed as an option. The
// spaces around both sides of the test make it match whole words.
QString BashCompletion(const QList<QCommandLineOption>& programOptions, const QList<CommandHelp>& commands) {
  QStringList names;
  for (const CommandHelp& command : commands) names << command.name;
  QString cases;
  for (const CommandHelp& command : commands) cases += CommandCase(command);
  // One arg call with all the texts fills the places in a single pass, so a percent sign and digit
  // inside a command's branch would not be taken for a place.
  return QStringLiteral(
             "# bash completion for qnimport (made by qnimport help --bash-completion)\n"
             "_qnimport() {\n"
             "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
             "  local options=\"\" folders=\"\" values=\"\"\n"
             "  COMPREPLY=()\n"
             "  if ((COMP_CWORD == 1)); then\n"
             "    COMPREPLY=($(compgen -W \"%1 help %2\" -- \"$cur\"))\n"
             "    return\n"
             "  fi\n"
             "  case ${COMP_WORDS[1]} in\n"
             "    help)\n"
             "      ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))\n"
             "      return\n"
             "      ;;\n"
             "%3"
             "    *) return ;;\n"
             "  esac\n"
             "  if [[ \" $folders \" == *\" $prev \"* ]]; then\n"
             "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
             "  elif [[ \" $values \" == *\" $prev \"* ]]; then\n"
             "    return\n"
             "  elif [[ $cur == -* ]]; then\n"
             "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
             "  else\n"
             "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
             "  fi\n"
             "}\n"
             "complete -o filenames -F _qnimport qnimport\n")
      .arg(names.join(' '), Words(programOptions, Any).join(' '), cases);
}

}  // namespace app
