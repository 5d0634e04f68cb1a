// One subcommand of the command line (`qnimport import`, `qnimport dump`...).
//
// Every command reads its arguments with a QCommandLineParser through
// command_arguments.h, answers --help with its Help() laid out by
// FormatHelp, and ends with one of the shared exit codes. The same Help()
// makes its part of the man page and of the shell completion.
#pragma once

#include <QString>
#include <QStringList>

#include "app/cli/commands/command_help.h"

namespace app {

// The process's exit status, the same for every command.
enum ExitCode : int {
  kExitDone = 0,
  kExitFailed = 1,
  kExitUsage = 2,
  // `import --strict`: the run completed but skipped or refused records.
  kExitIncomplete = 3,
};

class Command {
 public:
  virtual ~Command() = default;

  // The word that names it: "import".
  virtual QString Name() const = 0;
  // One line for the program's help.
  virtual QString Summary() const = 0;
  // The whole help: synopsis, description, options, sections, exit codes.
  virtual CommandHelp Help() const = 0;
  // `arguments` are the words after the command's name; returns an ExitCode.
  virtual int Run(const QStringList& arguments) = 0;
};

}  // namespace app
