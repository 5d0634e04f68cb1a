/*
 * Runs a single stage function against a test base and hands back the text of the exception that
 * stopped it. Each Run starts from a fresh view and a fresh context, and connects the context and
 * binds its datasets before the stage is called.
 */
#include "tests/support/stage_fixture.h"

#include <utility>

#include "database/connection_setup.h"
#include "database/sql_login.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "stages/run_context.h"
#include "tests/support/passwords.h"

namespace testing_support {

namespace {

// The run's date settings while a stage runs: "/" as the separator and, on a
// SQL server, "mm/dd/yyyy" as the short date format (set by the purge).
class RunDateSettings {
 public:
  // The format is saved in the initialiser, before the body can replace it.
  explicit RunDateSettings(bool sqlBase) : savedFormat_(platform::ShortDateFormat()) {
    platform::SetDateSeparator('/');
    if (sqlBase) platform::SetShortDateFormat("mm/dd/yyyy");
  }
  ~RunDateSettings() { platform::SetShortDateFormat(savedFormat_); }
  RunDateSettings(const RunDateSettings&) = delete;
  RunDateSettings& operator=(const RunDateSettings&) = delete;

 private:
  std::string savedFormat_;
};

}  // namespace

StageFixture::StageFixture(engine::Session& session, TestBase& base, std::string exportFolder)
    : session_(session), base_(base), exportFolder_(std::move(exportFolder)) {}

std::optional<std::string> StageFixture::Run(const StageFunction& stage) {
  base_.CloseDirect();
  view_ = ScriptedView();
  // The exchange resets the request to 0, so it acts on one Run only. It has to follow the new
  // view, which would otherwise lose it.
  if (closeAtYield_ > 0) view_.CloseAtYield(std::exchange(closeAtYield_, 0));
  view_.SetFolders(exportFolder_, exportFolder_ + "/Courrier", base_.Folder());
  stages::RunContext run(session_, view_);
  NoPassword passwords;
  database::ConnectionSetup setup(session_, passwords, run.Notifier, platform::QStringToAnsi(programFolder_.path()));
  if (!setup.InitDatabase(base_.Folder(), run.DB1)) return "the test base could not be set up";
  run.IsSqlBase = setup.IsSqlBase();
  run.TargetDatabaseName = setup.TargetDatabaseName();
  run.DB1.Connect();
  run.BindDatasets();
  // Declared after `run`, so the date format is restored before the context is released, on both
  // return paths.
  RunDateSettings dates(run.IsSqlBase);
  try {
    stage(run);
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

}  // namespace testing_support
