// `qnimport import` killed at points spread over a whole run on a SQL base
// (SQLite, PostgreSQL): whenever it dies, the base's rows are those it held
// before the run, every table, row and counter, since the run's writes
// belong to one transaction that the server undoes with the lost
// connection. The base first holds another practice, imported in full.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <string>

#include "engine/session.h"
#include "platform/ansi_text.h"
#include "tests/support/postgres_server.h"
#include "tests/support/program.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using testing_support::Flavour;
using testing_support::TestBase;

// The kills, at 1/(n+1), 2/(n+1)... of a whole run's time.
constexpr int kKills = 10;

class SqlKill : public testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    QN_SKIP_WITHOUT_SERVER(GetParam());
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, GetParam());
    base_->CreateStandardTables();
    base_->CloseDirect();
    base_->WriteEngineConfig(dir_.filePath("engine.cfg").toStdString());
  }

  QStringList ImportOf(const std::string& exportFolder) const {
    return {"import",
            "--export",
            platform::AnsiToQString(exportFolder),
            "--letters",
            platform::AnsiToQString(exportFolder + "Courrier"),
            "--base",
            platform::AnsiToQString(base_->Folder()),
            "--yes"};
  }

  QTemporaryDir dir_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
};

TEST_P(SqlKill, AKilledRunLeavesTheBaseAsItWas) {
  const std::string before = platform::QStringToAnsi(dir_.path()) + "/before/";
  const std::string killed = platform::QStringToAnsi(dir_.path()) + "/killed/";
  testing_support::WriteSampleExport(before, 0.002);
  testing_support::WriteSampleExport(killed, 0.25);
  const QProcessEnvironment environment = testing_support::ProgramEnvironment(dir_.path());
  ASSERT_EQ(testing_support::RunProgram(ImportOf(before), environment).exitCode, 0);
  const TestBase::Snapshot rowsBefore = base_->TakeSnapshot();
  base_->CloseDirect();

  // A whole run of the other practice, timed, then undone by a kill of its own.
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(testing_support::RunProgram(ImportOf(killed), environment).exitCode, 0);
  const qint64 wholeRun = clock.elapsed();
  const TestBase::Snapshot rowsAfter = base_->TakeSnapshot();
  base_->CloseDirect();
  ASSERT_NE(rowsAfter, rowsBefore);
  ASSERT_EQ(testing_support::RunProgram(ImportOf(before), environment).exitCode, 0);

  int struck = 0;
  for (int kill = 1; kill <= kKills; ++kill) {
    const qint64 at = wholeRun * kill / (kKills + 1);
    SCOPED_TRACE(testing::Message() << "killed at " << at << " ms of " << wholeRun);
    QProcess program;
    testing_support::StartProgram(program, ImportOf(killed), environment);
    ASSERT_TRUE(program.waitForStarted());
    if (!program.waitForFinished(static_cast<int>(at))) {
      program.kill();
      program.waitForFinished();
    }
    const TestBase::Snapshot rows = base_->TakeSnapshot();
    base_->CloseDirect();
    // Killed after its commit (while it wrote its account, say), or done
    // before its kill on a machine less busy than the timed run's: the
    // whole import, and the base made as before for the next kill.
    if (rows == rowsAfter) {
      ASSERT_EQ(testing_support::RunProgram(ImportOf(before), environment).exitCode, 0);
      continue;
    }
    ++struck;
    EXPECT_EQ(rows, rowsBefore);
    if (HasFailure()) break;
  }
  EXPECT_GT(struck, kKills / 2);
}

INSTANTIATE_TEST_SUITE_P(Bases, SqlKill, QN_SQL_FLAVOURS);

}  // namespace
