// A SQL server that stops answering in the middle of a run while its
// connection stays up (the PostgreSQL backend stopped by SIGSTOP; the
// stand-in SQL Server told never to answer a statement): the client's own
// bound on the wait (QNIMPORT_SQL_STATEMENT_TIMEOUT, 2 s here) cancels the
// statement, then cuts the connection, and the run stops with a message
// naming the step; the base holds the rows it held before the run, whose
// writes were one transaction.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/run/import_run.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "tests/support/environment_guard.h"
#include "tests/support/passwords.h"
#include "tests/support/postgres_server.h"
#include "tests/support/program.h"
#include "tests/support/scripted_run_view.h"
#include "tests/support/tds_stand_in.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using testing_support::Flavour;
using testing_support::TestBase;

constexpr int kBoundSeconds = 2;
// Generous against a loaded machine: without the bound the run waits
// without end (the server's own timeout never fires in a stopped backend).
constexpr qint64 kMostMillis = 30'000;

// Runs `action` once, at the nth record of the step `step` (0: as the step starts).
class StoppingView : public testing_support::ScriptedRunView {
 public:
  StoppingView(std::string step, int record, std::function<void()> action)
      : step_(std::move(step)), record_(record), action_(std::move(action)) {}

  void StepStarting(const std::string& step, const std::string& exportFile) override {
    ScriptedRunView::StepStarting(step, exportFile);
    inStep_ = step == step_;
    records_ = 0;
    if (inStep_ && record_ == 0) Act();
  }
  void Yield() override {
    ScriptedRunView::Yield();
    if (inStep_ && ++records_ == record_) Act();
  }

 private:
  void Act() {
    if (!action_) return;
    auto action = std::move(action_);
    action_ = nullptr;
    action();
  }

  std::string step_;
  int record_;
  std::function<void()> action_;
  bool inStep_ = false;
  int records_ = 0;
};

struct StopCase {
  const char* name;
  Flavour flavour;
  const char* step;
  int record;  // the record of the step at which the server stops
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StoppedPostgresBackend : public testing::TestWithParam<StopCase> {
 protected:
  void SetUp() override {
    QN_SKIP_WITHOUT_SERVER(GetParam().flavour);
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, GetParam().flavour);
    base_->CreateStandardTables();
    base_->CloseDirect();
  }

  app::RunResult Import(const std::string& exportFolder, testing_support::ScriptedRunView& view) {
    view.script().SetFolders(exportFolder, exportFolder + "Courrier", base_->Folder());
    view.script().Answer(stages::MessageAnswer::Yes);
    testing_support::NoPassword passwords;
    app::ImportRun run(*session_, view, passwords);
    return run.Button1Click();
  }

  // The backend of the run's connection, found from the test's own.
  int RunBackend() {
    const std::unique_ptr<engine::Cursor> rows = base_->Direct().OpenQuery(
        "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
        "AND backend_type = 'client backend'",
        {}, false);
    std::vector<engine::Value> row;
    if (!rows->First()) return 0;
    rows->Read(row);
    base_->CloseDirect();
    return static_cast<int>(row.at(0).integer());
  }

  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
  QTemporaryDir dir_;
};

TEST_P(StoppedPostgresBackend, TheRunStopsWithinItsBoundAndTheBaseIsAsBefore) {
  const std::string before = platform::QStringToAnsi(dir_.path()) + "/before/";
  const std::string stopped = platform::QStringToAnsi(dir_.path()) + "/stopped/";
  testing_support::WriteSampleExport(before, 0.002);
  testing_support::WriteSampleExport(stopped, 0.01);
  {
    testing_support::ScriptedRunView view;
    ASSERT_EQ(Import(before, view).outcome, app::RunOutcome::Completed);
  }
  const TestBase::Snapshot rowsBefore = base_->TakeSnapshot();
  base_->CloseDirect();

  testing_support::EnvironmentGuard environment;
  environment.Set("QNIMPORT_SQL_STATEMENT_TIMEOUT", std::to_string(kBoundSeconds));
  int backend = 0;
  StoppingView view(GetParam().step, GetParam().record, [&] {
    backend = RunBackend();
    ASSERT_GT(backend, 0);
    ::kill(backend, SIGSTOP);
  });
  QElapsedTimer clock;
  clock.start();
  const app::RunResult result = Import(stopped, view);
  const qint64 took = clock.elapsed();
  ASSERT_GT(backend, 0);
  ::kill(backend, SIGCONT);

  EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
  // The step under way when the run learnt it: the writes of a stage may
  // wait on their own thread while the next stages are read.
  EXPECT_EQ(result.message.rfind(platform::Ansi("Étape « "), 0), 0u) << result.message;
  EXPECT_NE(result.message.find(platform::Ansi("n'a pas répondu en 2 s")), std::string::npos) << result.message;
  EXPECT_LT(took, kMostMillis);
  // The backend, running again, finds its connection gone and undoes the run.
  EXPECT_EQ(base_->TakeSnapshot(), rowsBefore);
  base_->CloseDirect();
}

INSTANTIATE_TEST_SUITE_P(Servers, StoppedPostgresBackend,
                         testing::Values(StopCase{"NativeAsAStageStarts", Flavour::Postgres, "Consultations", 0},
                                         StopCase{"NativeWithinAStage", Flavour::Postgres, "Consultations", 40},
                                         StopCase{"OdbcAsAStageStarts", Flavour::PostgresOdbc, "Consultations", 0},
                                         StopCase{"OdbcWithinAStage", Flavour::PostgresOdbc, "Consultations", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stand-in SQL Server never answers the first consultation's INSERT:
// `qnimport import` through QODBC and FreeTDS exits with 1 within a few
// times the bound, its message naming the step. Written row by row, the
// step is the consultations'; grouped, the INSERT of many consultations
// goes on the background thread and the step named is the one that waits
// for it.
TEST(StalledSqlServerTest, TheImportEndsWithinItsBoundNamingTheStep) {
  testing_support::TdsStandIn server(testing_support::TdsCertificate::SignedByTestCa,
                                     {QStringLiteral("--stall"), QStringLiteral("^INSERT INTO MOTCONSU")});
  if (!server.Started()) return;
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("base"));
  std::ofstream(dir.filePath(QStringLiteral("engine.cfg")).toStdString())
      << "[alias TDS]\nDRIVER=MSSQL\nSERVER NAME=" << server.ServerName()
      << "\nDATABASE NAME=cabinet\nUSER NAME=praticien\nPASSWORD=Mot-de-passe\nCA FILE="
      << testing_support::TdsTestCaFile() << "\n";
  QProcessEnvironment environment = testing_support::ProgramEnvironment(dir.path());
  ASSERT_EQ(testing_support::RunProgram(
                {QStringLiteral("init-base"), base, QStringLiteral("--alias"), QStringLiteral("TDS")}, environment)
                .exitCode,
            0);
  const std::string exportFolder = platform::QStringToAnsi(dir.path()) + "/export/";
  testing_support::WriteSampleExport(exportFolder, 0.002);
  environment.insert(QStringLiteral("QNIMPORT_SQL_STATEMENT_TIMEOUT"), QString::number(kBoundSeconds));
  for (const bool rowByRow : {true, false}) {
    SCOPED_TRACE(rowByRow ? "row by row" : "grouped");
    if (rowByRow) {
      environment.insert(QStringLiteral("QNIMPORT_ROW_AT_A_TIME"), QStringLiteral("1"));
    } else {
      environment.remove(QStringLiteral("QNIMPORT_ROW_AT_A_TIME"));
    }
    QElapsedTimer clock;
    clock.start();
    const testing_support::ProgramOutcome outcome = testing_support::RunProgram(
        {QStringLiteral("import"), QStringLiteral("--export"), QString::fromStdString(exportFolder),
         QStringLiteral("--base"), base, QStringLiteral("--yes")},
        environment);
    EXPECT_LT(clock.elapsed(), kMostMillis);
    EXPECT_EQ(outcome.exitCode, 1);
    const QString said = outcome.out + outcome.err;
    if (rowByRow) {
      EXPECT_TRUE(said.contains(QStringLiteral("Étape « Consultations »"))) << said.toStdString();
    }
    EXPECT_TRUE(said.contains(QStringLiteral("n'a pas répondu en 2 s"))) << said.toStdString();
  }
}

}  // namespace
