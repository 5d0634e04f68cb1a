// `qnimport restore BASE [BACKUP]`: puts back the latest backup of a Paradox
// base (or the one named), made by `qnimport import` before its purge
// (app/run/base_backup.h).
//
// Exit status: 0 restored, 1 no backup or a file that could not be put
// back (why on the error stream), 2 a usage error.
#pragma once

#include "app/cli/commands/command.h"

namespace app {

class RestoreCommand : public Command {
 public:
  QString Name() const override { return QStringLiteral("restore"); }
  QString Summary() const override;
  CommandHelp Help() const override;
  int Run(const QStringList& arguments) override;
};

}  // namespace app
