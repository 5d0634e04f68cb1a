// `qnimport check --export DOSSIER [--letters DOSSIER]`: reads the export
// as a run would and lists, one line per problem on the output, what would
// stop the run (errors) and what it would skip (warnings), before anything
// of the base is purged (app/check/export_check.h).
//
// Exit status: 0 no error (warnings allowed), 1 errors, 2 a usage error.
#pragma once

#include "app/cli/commands/command.h"

namespace app {

class CheckCommand : public Command {
 public:
  QString Name() const override { return QStringLiteral("check"); }
  QString Summary() const override;
  CommandHelp Help() const override;
  int Run(const QStringList &arguments) override;
};

}  // namespace app
