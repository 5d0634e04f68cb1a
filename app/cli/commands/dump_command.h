// `qnimport dump [--raw] TABLE.DB`: a Paradox table as text on the output
// (engine/paradox/files/table_dump.h), for checking a table by eye.
//
// Exit status: 0 done, 1 the table cannot be read (why on the error
// stream), 2 a usage error.
#pragma once

#include "app/cli/commands/command.h"

namespace app {

class DumpCommand : public Command {
 public:
  QString Name() const override { return QStringLiteral("dump"); }
  QString Summary() const override;
  CommandHelp Help() const override;
  int Run(const QStringList& arguments) override;
};

}  // namespace app
