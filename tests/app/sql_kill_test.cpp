// `qnimport import` killed at points spread over a whole run on a SQL base
// (SQLite, PostgreSQL): whenever it dies, the base's rows are those it held
// before the run, every table, row and counter, since the run's writes
// belong to one transaction that the server undoes with the lost
// connection; the documents of the base's Letters folder come back from the
// backup made before the purge (by `qnimport restore`, or by the next run).
// A run that fails after its letters stage puts both back itself; without
// the backup (--no-backup) only the rows come back, as its confirmation and
// log say. The base first holds another practice, imported in full.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "app/run/import_run.h"
#include "app/run/undo_notice.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "tests/support/passwords.h"
#include "tests/support/postgres_server.h"
#include "tests/support/program.h"
#include "tests/support/scripted_run_view.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

// Each document's name and the SHA-256 of its bytes.
using Documents = std::map<std::string, std::string>;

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

  // The documents of the base's Letters folder.
  Documents Letters() const {
    Documents documents;
    const QDir letters(platform::AnsiToQString(base_->Folder() + "/Letters"));
    for (const QString& name : letters.entryList(QDir::Files)) {
      QFile file(letters.filePath(name));
      EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
      documents[name.toStdString()] =
          QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
    }
    return documents;
  }

  bool RunUnderWay() const { return QFile::exists(platform::AnsiToQString(base_->Folder() + "/QNIMPORT.RUN")); }

  QStringList Backups() const {
    const QDir folder(platform::AnsiToQString(base_->Folder()));
    return QDir(folder.absolutePath() + "/..").entryList({folder.dirName() + ".backup-*"}, QDir::Dirs);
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
  qint64 wholeRun = clock.elapsed();
  const TestBase::Snapshot rowsAfter = base_->TakeSnapshot();
  base_->CloseDirect();
  ASSERT_NE(rowsAfter, rowsBefore);
  ASSERT_EQ(testing_support::RunProgram(ImportOf(before), environment).exitCode, 0);
  // The documents of both practices: the first one's, and those of the
  // second one's that the first one's did not replace.
  const Documents lettersBefore = Letters();
  ASSERT_FALSE(lettersBefore.empty());

  int struck = 0;
  for (int kill = 1; kill <= kKills; ++kill) {
    const qint64 at = wholeRun * kill / (kKills + 1);
    SCOPED_TRACE(testing::Message() << "killed at " << at << " ms of " << wholeRun);
    QProcess program;
    testing_support::StartProgram(program, ImportOf(killed), environment);
    ASSERT_TRUE(program.waitForStarted());
    QElapsedTimer runClock;
    runClock.start();
    if (!program.waitForFinished(static_cast<int>(at))) {
      program.kill();
      program.waitForFinished();
    }
    const qint64 ran = runClock.elapsed();
    const TestBase::Snapshot rows = base_->TakeSnapshot();
    base_->CloseDirect();
    // Killed after its commit (while it wrote its account, say), or done
    // before its kill on a machine less busy than the timed run's: the
    // whole import, and the base made as before for the next kill.
    if (rows == rowsAfter) {
      // The machine runs faster now than when the run was timed: the kills
      // still to come fall within this shorter run.
      wholeRun = std::min(wholeRun, ran);
      ASSERT_EQ(testing_support::RunProgram(ImportOf(before), environment).exitCode, 0);
      continue;
    }
    ++struck;
    EXPECT_EQ(rows, rowsBefore);
    // Killed after its purge: the sign of a run under way names its backup,
    // which puts the documents back, by a restore or by the next run.
    if (RunUnderWay()) {
      if (struck % 2 == 1) {
        const testing_support::ProgramOutcome restored =
            testing_support::RunProgram({"restore", platform::AnsiToQString(base_->Folder())}, environment);
        EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
        EXPECT_FALSE(RunUnderWay());
      } else {
        const testing_support::ProgramOutcome next = testing_support::RunProgram(ImportOf(before), environment);
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_TRUE(next.out.contains("interrompue avant sa fin") || next.err.contains("interrompue avant sa fin"))
            << next.out.toStdString();
        EXPECT_EQ(base_->TakeSnapshot(), rowsBefore);
        base_->CloseDirect();
      }
    }
    EXPECT_EQ(Letters(), lettersBefore);
    if (HasFailure()) break;
  }
  EXPECT_GT(struck, kKills / 2);
}

// A run that fails after its letters stage copied the other practice's
// documents over those of the base: the server undoes the rows, the backup
// the documents, and the log and the error box say the base is as before.
// A base holding an earlier import, then a run of a larger practice that
// fails right after its letters stage, with the backup or without it.
struct FailedRun {
  TestBase::Snapshot rowsBefore;
  Documents lettersBefore;
  app::RunResult result;
  testing_support::ScriptedRunView view;
};

class SqlFailedRun : public SqlKill {
 protected:
  void RunFailingAfterLetters(bool backUp, FailedRun& run) {
    const std::string before = platform::QStringToAnsi(dir_.path()) + "/before/";
    const std::string failed = platform::QStringToAnsi(dir_.path()) + "/failed/";
    testing_support::WriteSampleExport(before, 0.002);
    testing_support::WriteSampleExport(failed, 0.004);
    ASSERT_EQ(testing_support::RunProgram(ImportOf(before), testing_support::ProgramEnvironment(dir_.path())).exitCode,
              0);
    run.rowsBefore = base_->TakeSnapshot();
    base_->CloseDirect();
    run.lettersBefore = Letters();
    ASSERT_FALSE(run.lettersBefore.empty());

    qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(dir_.filePath("engine.cfg")));
    std::vector<app::Stage> stages = app::StandardStages();
    stages.insert(stages.begin() + 7, app::Stage{"Panne", "GLB PATIENT.txt", [](stages::RunContext&) {
                                                   throw platform::FileError("Le fichier X est en panne");
                                                 }});
    run.view.script().SetFolders(failed, failed + "Courrier", base_->Folder());
    run.view.script().Answer(stages::MessageAnswer::Yes);
    testing_support::NoPassword passwords;
    {
      app::ImportRun importRun(*session_, run.view, passwords, std::move(stages));
      if (backUp) {
        importRun.BackUpBeforePurge([](const std::string&) {});
      } else {
        importRun.DeclineBackup();
      }
      run.result = importRun.Button1Click();
    }
    qunsetenv("QNIMPORT_ENGINE_CONFIG");
  }
};

TEST_P(SqlFailedRun, ARunThatFailsAfterItsLettersPutsTheDocumentsBack) {
  FailedRun run;
  ASSERT_NO_FATAL_FAILURE(RunFailingAfterLetters(true, run));
  const std::string undone = platform::Ansi(app::kBaseRestored);
  EXPECT_EQ(run.result.outcome, app::RunOutcome::Failed);
  EXPECT_EQ(run.result.message, "Le fichier X est en panne\r" + undone);
  ASSERT_FALSE(run.view.script().LogLines().empty());
  EXPECT_EQ(run.view.script().LogLines().back(), undone);
  EXPECT_EQ(base_->TakeSnapshot(), run.rowsBefore);
  base_->CloseDirect();
  EXPECT_EQ(Letters(), run.lettersBefore);
  EXPECT_FALSE(RunUnderWay());
  EXPECT_TRUE(Backups().isEmpty()) << "the backup went back into the base";
}

// Without the backup the server still undoes the rows: the confirmation
// and the log say that only the documents stay changed, not that nothing
// can be undone.
TEST_P(SqlFailedRun, WithoutABackupTheTextsSayTheRowsAreUndoneNotTheDocuments) {
  FailedRun run;
  ASSERT_NO_FATAL_FAILURE(RunFailingAfterLetters(false, run));
  const std::string said = platform::Ansi(
      "Aucune sauvegarde des documents de la base n'est faite : si l'importation s'arrête avant sa fin, le "
      "serveur annule ce qu'elle a écrit dans la base, mais les documents du dossier Letters ne seront pas "
      "remis dans leur état d'avant l'importation.");
  ASSERT_FALSE(run.view.script().Messages().empty());
  const std::string& confirmation = run.view.script().Messages()[0].text;
  EXPECT_TRUE(confirmation.ends_with("\r\r" + said)) << confirmation;
  EXPECT_EQ(confirmation.find(platform::Ansi("ne pourra pas être annulée")), std::string::npos);
  const std::vector<std::string>& log = run.view.script().LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), said), log.end());

  EXPECT_EQ(run.result.outcome, app::RunOutcome::Failed);
  EXPECT_EQ(base_->TakeSnapshot(), run.rowsBefore);
  base_->CloseDirect();
  EXPECT_NE(Letters(), run.lettersBefore) << "nothing put the documents back";
  EXPECT_TRUE(Backups().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Bases, SqlFailedRun, QN_SQL_FLAVOURS);

INSTANTIATE_TEST_SUITE_P(Bases, SqlKill, QN_SQL_FLAVOURS);

}  // namespace
