// One run at a time per base: `qnimport import` refuses a base that another
// run holds, before it changes anything, in every flavour; two imports
// started together leave exactly one complete import in the base.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <memory>

#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/exclusive_file_lock.h"
#include "platform/files.h"
#include "tests/support/postgres_server.h"
#include "tests/support/program.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"
#include "tools/sample/sample_export.h"

namespace {

using testing_support::TestBase;
using Flavour = TestBase::Flavour;

// Launches the import program as child processes against a freshly built base in each flavour, and
// checks what happens when the base is already held. SetUp writes the export, fills the base with
// one old patient and writes the engine configuration; a test then calls Start, which does not
// wait, and Finish, which collects the exit code and error text. Patient 9999 is the witness:
// alone in the table after a refusal, gone after a completed import. The message is compared
// whole, so a run that fails for another reason does not pass as a refusal.
const QString kBaseInUse =
    QStringLiteral("Une importation est déjà en cours sur cette base : attendez qu'elle se termine.");

using Outcome = testing_support::ProgramOutcome;

class OneRunPerBase : public testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    QN_SKIP_WITHOUT_SERVER(GetParam());
    exportFolder_ = platform::QStringToAnsi(dir_.path()) + "/export/";
    // Large enough for a run to last well beyond the start of another.
    manifest_ = testing_support::WriteSampleExport(exportFolder_, 0.1);
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, GetParam());
    base_->CreateStandardTables();
    base_->Insert("PATIENTS", {"PATIENTS_ID", "NOM"},
                  {engine::Value::Integer(9999), engine::Value::Text("ANCIEN")});
    // The test's own connection is closed before a program is started, so the runs do not share
    // the base with it.
    base_->CloseDirect();
    base_->WriteEngineConfig(dir_.filePath("engine.cfg").toStdString());
  }
  // Resetting an empty pointer does nothing, so this also holds when SetUp stopped before it built
  // the base.
  void TearDown() override { base_.reset(); }

  // A second folder naming the same SQL base: only the server's lock can
  // tell that a run already works on it.
  std::string OtherFolderOfTheSameBase() {
    const std::string folder = platform::QStringToAnsi(dir_.path()) + "/other/";
    QDir().mkpath(QString::fromStdString(folder + "Letters"));
    // Only these two files are copied; QNIMPORT.LCK stays behind, so a lock on the first folder's
    // file says nothing about this folder.
    for (const char* name : {"GRAVOTIK.VER", "EDITOR.INI"}) {
      QFile::copy(QString::fromStdString(base_->Folder() + name), QString::fromStdString(folder + name));
    }
    return folder;
  }

  // The caller owns the process and must pass it to Finish before reading a result, as the run may
  // still be going on when this returns.
  std::unique_ptr<QProcess> Start(const std::string& baseFolder) {
    auto process = std::make_unique<QProcess>();
    testing_support::StartProgram(*process,
                                  {"import", "--export", platform::AnsiToQString(exportFolder_), "--base",
                                   platform::AnsiToQString(baseFolder), "--yes"},
                                  testing_support::ProgramEnvironment(dir_.path()));
    return process;
  }

  static Outcome Finish(QProcess& process) {
    Outcome outcome = testing_support::FinishProgram(process);
    // Trimmed so that a trailing line end does not break the equality with kBaseInUse.
    outcome.err = outcome.err.trimmed();
    return outcome;
  }

  // The patients of the base: the old one until an import purged it.
  std::vector<int64_t> Patients() {
    std::vector<int64_t> ids = base_->IntegerColumn("PATIENTS", "PATIENTS_ID");
    base_->CloseDirect();
    return ids;
  }

  QTemporaryDir dir_;
  std::string exportFolder_;
  sample::SampleManifest manifest_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
};

TEST_P(OneRunPerBase, AHeldBaseIsRefusedBeforeAnythingChanges) {
  {
    // The lock lasts as long as this object, and the enclosing block ends it before the server's
    // lock is tried below.
    auto held = platform::ExclusiveFileLock::TryAcquire(base_->Folder() + "QNIMPORT.LCK");
    ASSERT_NE(held, nullptr);
    auto process = Start(base_->Folder());
    const Outcome refused = Finish(*process);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, kBaseInUse);
    EXPECT_EQ(Patients(), std::vector<int64_t>{9999});
  }
  // The Paradox flavour stops here: the rest is about a lock held through a server connection.
  if (GetParam() == Flavour::Paradox) return;

  ASSERT_TRUE(base_->Direct().TryHoldBase());
  auto process = Start(OtherFolderOfTheSameBase());
  const Outcome refused = Finish(*process);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, kBaseInUse);
  // Read without Patients(), which would close the connection, and with it the lock, inside the
  // check.
  EXPECT_EQ(base_->IntegerColumn("PATIENTS", "PATIENTS_ID"), std::vector<int64_t>{9999});
  base_->CloseDirect();

  // Released with its holder's connection: a run then completes.
  process = Start(base_->Folder());
  EXPECT_EQ(Finish(*process).exitCode, 0);
}

TEST_P(OneRunPerBase, OfTwoImportsStartedTogetherOneCompletesAndTheOtherIsRefused) {
  // With Paradox both runs meet on one folder; the other flavours use two folders, so that the
  // runs meet on the server.
  const std::string secondFolder = GetParam() == Flavour::Paradox ? base_->Folder() : OtherFolderOfTheSameBase();
  auto first = Start(base_->Folder());
  // The pause gives the first run a head start, but the checks below accept either run as the one
  // refused.
  QThread::msleep(50);
  auto second = Start(secondFolder);
  const Outcome outcomes[] = {Finish(*first), Finish(*second)};

  int completed = 0;
  for (const Outcome& outcome : outcomes) {
    if (outcome.exitCode == 0) {
      ++completed;
    } else {
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_EQ(outcome.err, kBaseInUse);
    }
  }
  // Two refusals would give 0 and two complete imports 2; both fail.
  EXPECT_EQ(completed, 1);
  std::vector<int64_t> patients = Patients();
  EXPECT_EQ(static_cast<int64_t>(patients.size()), manifest_.expected.at("Patients"));
  // adjacent_find sees only neighbours, so the sort is needed for it to detect a patient written
  // twice.
  std::sort(patients.begin(), patients.end());
  EXPECT_EQ(std::adjacent_find(patients.begin(), patients.end()), patients.end());
  EXPECT_EQ(std::count(patients.begin(), patients.end(), 9999), 0);
}

INSTANTIATE_TEST_SUITE_P(Bases, OneRunPerBase, QN_BASE_FLAVOURS);

}  // namespace
