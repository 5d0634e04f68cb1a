// `qnimport import`: the import run without a window.
//
//   qnimport import --export DIR --base DIR [--letters DIR] [--yes] [--debug]
//
// Exit status: 0 after a completed run, 1 when the run ended early (the
// reason on the error stream, in the words the window shows), 2 for a usage
// error.
#pragma once

#include <QStringList>

namespace app {

// `args` are the words after "import".
int RunImportCommand(const QStringList& args);

// The text of `qnimport import --help` (UTF-8).
const char* ImportCommandHelp();

}  // namespace app
