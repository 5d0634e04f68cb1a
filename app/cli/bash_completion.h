// The bash completion of the program's commands and options, made from the
// commands' own help: `qnimport help --bash-completion`, which the build runs
// to install it. An option whose value is a DOSSIER completes folders, a
// FICHIER file names, another value nothing; the words after a command
// complete file names.
#pragma once

#include <QList>
#include <QString>

#include "app/cli/commands/command_help.h"

namespace app {

// `programOptions` are the options taken in place of a command (--help,
// --version).
QString BashCompletion(const QList<QCommandLineOption>& programOptions, const QList<CommandHelp>& commands);

}  // namespace app
