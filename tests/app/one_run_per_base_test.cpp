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
#include "test_base.h"
#include "tools/sample/sample_export.h"

namespace {

using testing_support::TestBase;
using Flavour = TestBase::Flavour;

const QString kBaseInUse =
    QStringLiteral("Une importation est déjà en cours sur cette base : attendez qu'elle se termine.");

struct Outcome {
  int exitCode = -1;
  QString err;
};

class OneRunPerBase : public testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    if (GetParam() == Flavour::Postgres && !TestBase::PostgresAvailable()) {
      if (HasFailure()) FAIL() << "no PostgreSQL server for this test";
      GTEST_SKIP() << "QNIMPORT_TEST_PG is not set";
    }
    exportFolder_ = platform::QStringToAnsi(dir_.path()) + "/export/";
    sample::SampleOptions options;
    options.exportFolder = platform::AnsiToQString(exportFolder_);
    // Large enough for a run to last well beyond the start of another.
    options.scale = 0.1;
    manifest_ = sample::WriteSampleExport(options);
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, GetParam());
    base_->CreateStandardTables();
    base_->Insert("PATIENTS", {"PATIENTS_ID", "NOM"},
                  {engine::Value::Integer(9999), engine::Value::Text("ANCIEN")});
    base_->CloseDirect();
    QFile config(dir_.filePath("engine.cfg"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QByteArray::fromStdString(base_->EngineConfigAlias()));
  }
  void TearDown() override { base_.reset(); }

  // A second folder naming the same SQL base: only the server's lock can
  // tell that a run already works on it.
  std::string OtherFolderOfTheSameBase() {
    const std::string folder = platform::QStringToAnsi(dir_.path()) + "/other/";
    QDir().mkpath(QString::fromStdString(folder + "Letters"));
    for (const char* name : {"GRAVOTIK.VER", "EDITOR.INI"}) {
      QFile::copy(QString::fromStdString(base_->Folder() + name), QString::fromStdString(folder + name));
    }
    return folder;
  }

  std::unique_ptr<QProcess> Start(const std::string& baseFolder) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QNIMPORT_ENGINE_CONFIG", dir_.filePath("engine.cfg"));
    environment.insert("QNIMPORT_SETTINGS", dir_.filePath("qnimport.ini"));
    process->setProcessEnvironment(environment);
    process->start(QN_QNIMPORT_PROGRAM,
                   {"import", "--export", platform::AnsiToQString(exportFolder_), "--base",
                    platform::AnsiToQString(baseFolder), "--yes"});
    return process;
  }

  static Outcome Finish(QProcess& process) {
    EXPECT_TRUE(process.waitForFinished(600000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError()).trimmed()};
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
    auto held = platform::ExclusiveFileLock::TryAcquire(base_->Folder() + "QNIMPORT.LCK");
    ASSERT_NE(held, nullptr);
    auto process = Start(base_->Folder());
    const Outcome refused = Finish(*process);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, kBaseInUse);
    EXPECT_EQ(Patients(), std::vector<int64_t>{9999});
  }
  if (GetParam() == Flavour::Paradox) return;

  ASSERT_TRUE(base_->Direct().TryHoldBase());
  auto process = Start(OtherFolderOfTheSameBase());
  const Outcome refused = Finish(*process);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, kBaseInUse);
  EXPECT_EQ(base_->IntegerColumn("PATIENTS", "PATIENTS_ID"), std::vector<int64_t>{9999});
  base_->CloseDirect();

  // Released with its holder's connection: a run then completes.
  process = Start(base_->Folder());
  EXPECT_EQ(Finish(*process).exitCode, 0);
}

TEST_P(OneRunPerBase, OfTwoImportsStartedTogetherOneCompletesAndTheOtherIsRefused) {
  const std::string secondFolder = GetParam() == Flavour::Paradox ? base_->Folder() : OtherFolderOfTheSameBase();
  auto first = Start(base_->Folder());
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
  EXPECT_EQ(completed, 1);
  std::vector<int64_t> patients = Patients();
  EXPECT_EQ(static_cast<int64_t>(patients.size()), manifest_.expected.at("Patients"));
  std::sort(patients.begin(), patients.end());
  EXPECT_EQ(std::adjacent_find(patients.begin(), patients.end()), patients.end());
  EXPECT_EQ(std::count(patients.begin(), patients.end(), 9999), 0);
}

INSTANTIATE_TEST_SUITE_P(Bases, OneRunPerBase, testing::Values(Flavour::Paradox, Flavour::Sqlite, Flavour::Postgres),
                         [](const testing::TestParamInfo<Flavour>& info) {
                           switch (info.param) {
                             case Flavour::Paradox: return "Paradox";
                             case Flavour::Sqlite: return "Sqlite";
                             case Flavour::Postgres: return "Postgres";
                             case Flavour::PostgresOdbc: return "PostgresOdbc";
                           }
                           return "";
                         });

}  // namespace
