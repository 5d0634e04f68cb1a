// `qnimport init-base DIR [--alias NAME] [--ansi] [--without-optional-fields]`:
// an empty destination base (tools/base/init_base.h), on the folder or on
// the SQL base of an alias of the engine configuration.
//
// Exit status: 0 when the base is created, 1 when it cannot be (DIR already
// holds a base, an unknown alias, a refusal of the engine), 2 for a usage
// error (--ansi with --alias among them).
#pragma once

#include "app/cli/commands/command.h"

namespace app {

class InitBaseCommand : public Command {
 public:
  QString Name() const override { return QStringLiteral("init-base"); }
  QString Summary() const override;
  CommandHelp Help() const override;
  int Run(const QStringList& arguments) override;
};

}  // namespace app
