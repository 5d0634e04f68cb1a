// `qnimport sample --out DIR [--scale X] [--seed N] [--letters DIR]`: writes
// a sample export (tools/sample/sample_export.h) and prints what it holds.
//
// Exit status: 0 done, 1 a file could not be written, 2 a usage error.
#pragma once

#include "app/cli/commands/command.h"

namespace app {

class SampleCommand : public Command {
 public:
  QString Name() const override { return QStringLiteral("sample"); }
  QString Summary() const override;
  CommandHelp Help() const override;
  int Run(const QStringList& arguments) override;
};

}  // namespace app
