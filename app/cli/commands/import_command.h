// `qnimport import`: the import run without a window.
//
//   qnimport import --export DIR --base DIR [--letters DIR] [--yes] [--debug]
//                   [--no-backup] [--strict]
//
// Exit status: 0 after a completed run, 1 when the run ended early (the
// reason on the error stream, in the words the window shows), 2 for a usage
// error, 3 with --strict when the run completed but a stage skipped or
// refused records.
#pragma once

#include "app/cli/commands/command.h"

namespace app {

class ImportCommand : public Command {
 public:
  QString Name() const override { return QStringLiteral("import"); }
  QString Summary() const override;
  CommandHelp Help() const override;
  int Run(const QStringList& arguments) override;
};

}  // namespace app
