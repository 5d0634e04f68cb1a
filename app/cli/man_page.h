// The program's man page (troff, man macros), made from the same help the
// commands print: `qnimport help --man`, which the build runs to install
// qnimport.1. One source for both, so the page cannot drift from --help.
#pragma once

#include <QList>
#include <QString>

#include "app/cli/commands/command_help.h"

namespace app {

// `program` is the program's own help (name "qnimport", its synopsis, what it
// does, its options and exit codes); `summary` the page's one-line NAME.
QString ManPage(const CommandHelp& program, const QString& summary, const QString& version,
                const QList<CommandHelp>& commands);

}  // namespace app
