// The backup that `qnimport import` makes of a Paradox base before its purge,
// and `qnimport restore`: the real program on a base made by init-base and a
// sample export, every file of the base compared byte for byte; and a backup
// that cannot be made, which stops the run before the purge.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "app/cli/commands/init_base_command.h"
#include "app/run/base_backup.h"
#include "app/run/import_run.h"
#include "database/sql_login.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "tests/platform/faulty_env.h"
#include "tests/support/passwords.h"
#include "tests/support/program.h"
#include "tests/support/pxlib_reader.h"
#include "tests/support/scripted_run_view.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using Snapshot = std::map<QString, QByteArray>;

// Every file under the base by its relative path, the run's account files
// (qnimport-*.log, its rejects and its report, kept as the record of a run)
// aside.
Snapshot Files(const QString& folder) {
  static const QRegularExpression account(QStringLiteral("^qnimport-[0-9-]+(\\.log|-rejets\\.csv|\\.html)$"));
  Snapshot files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (account.match(it.fileName()).hasMatch()) continue;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    files[QDir(folder).relativeFilePath(path)] = file.readAll();
  }
  return files;
}

QStringList Names(const Snapshot& files) {
  QStringList names;
  for (const auto& [name, bytes] : files) names << name;
  return names;
}

using Outcome = testing_support::ProgramOutcome;

class BaseBackup : public testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.filePath("cabinet");
    ASSERT_EQ(app::InitBaseCommand().Run({base_}), 0);
    QFile old(base_ + "/Letters/ANCIEN.RTF");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("{\\rtf1 courrier d'avant}");
    old.close();
    exportFolder_ = dir_.filePath("export");
    testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  }

  // Starts the program with settings of the test's own.
  void Start(QProcess& program, const QStringList& args) {
    testing_support::StartProgram(program, args, testing_support::ProgramEnvironment(dir_.path()));
  }

  Outcome Run(const QStringList& args) {
    return testing_support::RunProgram(args, testing_support::ProgramEnvironment(dir_.path()));
  }

  Outcome Import(const QStringList& more = {}) {
    return Run(QStringList{"import", "--export", exportFolder_, "--base", base_, "--yes"} + more);
  }

  QStringList Backups() const {
    return QDir(dir_.path()).entryList({"cabinet.backup-*"}, QDir::Dirs, QDir::Name);
  }

  QTemporaryDir dir_;
  QString base_;
  QString exportFolder_;
};

TEST_F(BaseBackup, RestorePutsBackTheLatestOrTheNamedBackupByteForByte) {
  const Snapshot before = Files(base_);

  const Outcome first = Import();
  ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
  ASSERT_EQ(Backups().size(), 1);
  const QString firstBackup = Backups().first();
  EXPECT_TRUE(first.err.startsWith("Sauvegarde de la base avant la purge : " + dir_.filePath(firstBackup)))
      << first.err.toStdString();
  EXPECT_FALSE(first.out.contains("Sauvegarde")) << "the log's lines stay the window's";
  const Snapshot imported = Files(base_);
  EXPECT_NE(imported, before);
  EXPECT_GT(imported.size(), before.size()) << "the sample's letters are copied into Letters";
  // Only the tables the run writes are copied, not the documents.
  const QStringList copied = QDir(dir_.filePath(firstBackup)).entryList(QDir::Files);
  EXPECT_TRUE(copied.contains("PATIENTS.DB")) << copied.join(' ').toStdString();
  EXPECT_TRUE(copied.contains("ID_VALUES.DB")) << copied.join(' ').toStdString();
  EXPECT_FALSE(copied.contains("EDITOR.INI"));

  // A second import backs up the first one's result.
  const Outcome second = Import();
  ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
  ASSERT_EQ(Backups().size(), 2);

  const Outcome latest = Run({"restore", base_});
  ASSERT_EQ(latest.exitCode, 0) << latest.err.toStdString();
  EXPECT_EQ(Names(Files(base_)), Names(imported));
  EXPECT_EQ(Files(base_), imported);

  const Outcome named = Run({"restore", base_, firstBackup});
  ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
  EXPECT_EQ(Names(Files(base_)), Names(before));
  EXPECT_EQ(Files(base_), before);
  EXPECT_EQ(Backups().size(), 2) << "a restore keeps its backup";
}

TEST_F(BaseBackup, NoBackupWithoutAskingAndARestoreWithoutOneFails) {
  const Outcome refused = Run({"restore", base_});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains(QString::fromUtf8("aucune sauvegarde de la base"))) << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains("cabinet.backup-AAAAMMJJ-HHMMSS")) << refused.err.toStdString();

  const Outcome imported = Import({"--no-backup"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  EXPECT_TRUE(Backups().isEmpty());
  EXPECT_FALSE(imported.err.contains("Sauvegarde")) << imported.err.toStdString();

  const Outcome unknown = Run({"restore", base_, "cabinet.backup-19990101-000000"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_TRUE(unknown.err.contains("cabinet.backup-19990101-000000 n'existe pas")) << unknown.err.toStdString();
}

TEST_F(BaseBackup, ABackupThatCannotBeMadeStopsTheRunBeforeThePurge) {
  qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(dir_.filePath("engine.cfg")));
  const Snapshot before = Files(base_);
  for (const int writes : {0, 3}) {
    SCOPED_TRACE(writes);
    testing_support::ScriptedRunView view;
    view.script().SetFolders(platform::QStringToAnsi(exportFolder_), platform::QStringToAnsi(exportFolder_) + "/Courrier",
                             platform::QStringToAnsi(base_));
    view.script().Answer(stages::MessageAnswer::Yes);
    std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
    testing_support::NoPassword passwords;
    // The disk of the backup fills up after `writes` writes.
    testing_support::FaultyEnv disk(testing_support::FaultyEnv::Fault::DiskFull, writes + 1);
    disk.LimitTo({platform::QStringToAnsi(base_) + ".backup-"});
    const platform::ScopedEnv scope(disk);
    app::ImportRun run(*session, view, passwords);
    std::vector<std::string> announced;
    run.BackUpBeforePurge([&](const std::string& folder) { announced.push_back(folder); });

    const app::RunResult result = run.Button1Click();
    EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
    EXPECT_NE(result.message.find(platform::Ansi("n'a pas pu être faite")), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(platform::Ansi("le disque est plein")), std::string::npos) << result.message;
    EXPECT_TRUE(announced.empty());
    EXPECT_FALSE(run.HasAccount());
    EXPECT_TRUE(Backups().isEmpty()) << "the partial backup is removed";
    EXPECT_EQ(Files(base_), before) << "nothing purged";
  }
  qunsetenv("QNIMPORT_ENGINE_CONFIG");
}

// Every table of the base read by pxlib, with its blob file and its primary
// index: what pxlib reports for each.
void ExpectPxlibReadsEveryTable(const QString& base) {
  const QDir folder(base);
  for (const QString& db : folder.entryList({"*.DB", "*.db"}, QDir::Files)) {
    const auto read = testing_support::ReadFolderTableWithPxlib(platform::QStringToAnsi(base) + "/",
                                                                platform::QStringToAnsi(db.left(db.size() - 3)), true);
    EXPECT_EQ(read.errors, "") << db.toStdString();
  }
}

// An import killed (SIGKILL) at points spread over its run, from its purge
// to its last stage: `qnimport restore` gives back the base as it was before
// the run, every file byte for byte, the documents the run copied removed,
// and pxlib reads every table. Each kill follows the line that names a step
// on the run's output, not a time. A sample of scale 0.2 (about 4 000
// patients, 39 000 consultations) keeps the test within some twenty seconds
// here.
TEST_F(BaseBackup, AnImportKilledAnywhereIsUndoneByRestore) {
  const QString sample = dir_.filePath("sample");
  const Outcome made = Run({"sample", "--out", sample, "--scale", "0.2"});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  const Snapshot before = Files(base_);

  for (const char* step : {"Purge des données", "Patients", "Consultations", "Courriers", "Prescriptions"}) {
    SCOPED_TRACE(std::string("killed once the step is shown: ") + step);
    QProcess program;
    Start(program, {"import", "--export", sample, "--base", base_, "--yes"});
    QByteArray out;
    while (!QString::fromUtf8(out).split('\n').contains(QString::fromUtf8(step))) {
      ASSERT_TRUE(program.waitForReadyRead(60000)) << out.toStdString();
      out += program.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "the run ended before its kill";

    const Outcome restored = Run({"restore", base_});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    const Snapshot after = Files(base_);
    EXPECT_EQ(Names(after), Names(before));
    for (const auto& [name, bytes] : before) {
      const auto found = after.find(name);
      EXPECT_TRUE(found != after.end() && found->second == bytes) << name.toStdString() << " differs";
    }
    ExpectPxlibReadsEveryTable(base_);
  }
}

}  // namespace
