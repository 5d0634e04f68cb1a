// The program's command line: `qnimport COMMAND ...` dispatched to the
// command of that name (app/cli/commands/), `qnimport help [COMMAND]`,
// `qnimport --help` and `qnimport --version`.
#pragma once

#include <QStringList>

namespace app {

// `words` are the arguments after the program's name (at least one).
// Returns the process's exit code.
int RunCommandLine(const QStringList& words);

}  // namespace app
