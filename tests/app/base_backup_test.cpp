// The backup that `qnimport import` makes of a Paradox base before its purge,
// and `qnimport restore`: the real program on a base made by init-base and a
// sample export, every file of the base compared byte for byte; and a backup
// that cannot be made, which stops the run before the purge.
#include "app/run/base_backup.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <new>

#include "app/cli/commands/init_base_command.h"
#include "app/run/import_run.h"
#include "database/sql_login.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/exclusive_file_lock.h"
#include "stages/run_context.h"
#include "tests/platform/faulty_env.h"
#include "tests/support/folder_files.h"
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
  return testing_support::FilesUnder(folder, &account);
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
    // A document of the practice under a name the import gives its own.
    QFile overwritten(base_ + "/Letters/LET1.HED");
    ASSERT_TRUE(overwritten.open(QIODevice::WriteOnly));
    overwritten.write("{\\rtf1 premier courrier de la base}");
    overwritten.close();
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

  // The program's run in this process, through a scripted view.
  app::RunResult RunHere(testing_support::ScriptedRunView& view, std::vector<app::Stage> stages,
                         std::string* backup = nullptr) {
    view.script().SetFolders(platform::QStringToAnsi(exportFolder_),
                             platform::QStringToAnsi(exportFolder_) + "/Courrier", platform::QStringToAnsi(base_));
    view.script().Answer(stages::MessageAnswer::Yes);
    std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
    testing_support::NoPassword passwords;
    app::ImportRun run(*session, view, passwords, std::move(stages));
    run.BackUpBeforePurge([&](const std::string& folder) {
      if (backup != nullptr) *backup = folder;
    });
    const app::RunResult result = run.Button1Click();
    undone_ = run.Undone();
    accountFile_ = QString::fromStdString(platform::AnsiToUtf8(run.accountFile()));
    return result;
  }

  QTemporaryDir dir_;
  QString base_;
  QString exportFolder_;
  bool undone_ = false;
  QString accountFile_;
};

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(absent)");
}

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
  EXPECT_TRUE(imported.out.contains(QString::fromUtf8("l'importation ne pourra pas être annulée")))
      << imported.out.toStdString();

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
// to its last stage: `qnimport restore`, or the next import on the base
// before it does anything, gives back the base as it was before the run,
// every file byte for byte, the documents the run copied removed and those
// it overwrote put back, and pxlib reads every table. Each kill follows the line that names a step
// on the run's output, not a time. A sample of scale 0.2 (about 4 000
// patients, 39 000 consultations) keeps the test within some twenty seconds
// here.
TEST_F(BaseBackup, AnImportKilledAnywhereIsUndoneByRestore) {
  const QString sample = dir_.filePath("sample");
  const Outcome made = Run({"sample", "--out", sample, "--scale", "0.2"});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  const Snapshot before = Files(base_);

  bool nextImportUndoes = false;
  for (const char* step : {"Purge des données", "Patients", "Consultations", "Courriers", "Prescriptions"}) {
    SCOPED_TRACE(std::string("killed once the step is shown: ") + step);
    nextImportUndoes = !nextImportUndoes;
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

    const Outcome checked = Run({"check", "--export", sample, "--base", base_});
    EXPECT_TRUE(checked.out.contains(QString::fromUtf8("une importation a été interrompue sur cette base")))
        << checked.out.toStdString();
    if (std::string(step) == "Patients") {
      // While a run holds the base, its sign is no interrupted run's.
      const auto held = platform::ExclusiveFileLock::TryAcquire(platform::QStringToAnsi(base_) + "/QNIMPORT.LCK");
      ASSERT_NE(held, nullptr);
      const Outcome during = Run({"check", "--export", exportFolder_, "--base", base_});
      EXPECT_FALSE(during.out.contains(QString::fromUtf8("interrompue"))) << during.out.toStdString();
    }
    if (nextImportUndoes) {
      // The next run puts the base back before its own backup and purge:
      // restoring the backup it made gives the base before the killed run.
      const Outcome next = Run({"import", "--export", exportFolder_, "--base", base_, "--yes"});
      ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
      EXPECT_TRUE(next.out.contains(QString::fromUtf8("a été interrompue avant sa fin : la base a été remise")))
          << next.out.toStdString();
    }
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

// The sign of a killed run whose backup is gone: the next import refuses
// to go on, saying how to, and changes nothing.
TEST_F(BaseBackup, AKilledRunWhoseBackupIsGoneStopsTheNextRunUntilTold) {
  WriteFile(base_ + "/QNIMPORT.RUN", QFile::encodeName(dir_.filePath("cabinet.backup-20000101-000000")) + "\n");
  const Snapshot before = Files(base_);
  const Outcome refused = Import();
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(
      refused.err.contains(QString::fromUtf8("a été interrompue avant sa fin et la base n'a pas pu être remise")))
      << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains("supprimez son fichier QNIMPORT.RUN")) << refused.err.toStdString();
  EXPECT_EQ(Files(base_), before);

  ASSERT_TRUE(QFile::remove(base_ + "/QNIMPORT.RUN"));
  const Outcome next = Import();
  EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
}

// A killed run's base is put back by the next import even when that import
// is then refused before its purge (here by the export's check): its log
// still says the base was put back, the only word the technician gets of it.
TEST_F(BaseBackup, AKilledRunPutBackByARefusedImportIsSaidInItsLog) {
  const Snapshot before = Files(base_);
  const Outcome imported = Import();
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  ASSERT_EQ(Backups().size(), 1);
  // As a kill after the purge leaves it: the sign naming the run's backup.
  WriteFile(base_ + "/QNIMPORT.RUN", QFile::encodeName(dir_.filePath(Backups().first())) + "\n");

  const QString patients = exportFolder_ + "/GLB PATIENT.txt";
  const QByteArray sound = ReadFile(patients);
  const qsizetype second = sound.indexOf("\r\n") + 2;
  WriteFile(patients, sound.left(second) + "43O8" + sound.mid(sound.indexOf(';', second)));
  const Outcome refused = Import();
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("GLB PATIENT.txt")) << refused.err.toStdString();
  EXPECT_TRUE(refused.out.contains(QString::fromUtf8("a été interrompue avant sa fin : la base a été remise")))
      << refused.out.toStdString();
  EXPECT_EQ(Files(base_), before);
}

// A backup whose listing or files were changed after it was made, or whose
// making was cut short: the restore refuses it, saying why, before it
// writes anything (the base and a file beside it stay as they are).
TEST_F(BaseBackup, ATamperedDamagedOrIncompleteBackupIsRefusedBeforeAnyChange) {
  ASSERT_EQ(Import().exitCode, 0);
  const QString backup = dir_.filePath(Backups().first());
  const QString listingPath = backup + "/qnimport-backup.txt";
  const QByteArray listing = ReadFile(listingPath);
  const QString outside = dir_.filePath("dehors.txt");
  WriteFile(outside, "hors de la base");
  const Snapshot imported = Files(base_);
  const QByteArray sum = QByteArray(64, 'a');
  const QByteArray patients = ReadFile(backup + "/PATIENTS.DB");

  struct Case {
    const char* what;
    std::function<void()> tamper;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"a file of the listing outside the base",
       [&] { WriteFile(listingPath, listing + "file=15 " + sum + " ../dehors.txt\n"); }, "est refusée"},
      {"a document outside the Letters folder",
       [&] { WriteFile(listingPath, listing + "letter=15 " + sum + " ../../dehors.txt\n"); }, "est refusée"},
      {"a file that is no table's", [&] { WriteFile(listingPath, listing + "file=15 " + sum + " EDITOR.INI\n"); },
       "est refusée"},
      {"another version's listing", [&] { WriteFile(listingPath, "qnimport-backup 1\nbase=/x\n"); }, "est refusée"},
      {"a table file changed",
       [&] {
         QByteArray changed = patients;
         changed[changed.size() - 1] = static_cast<char>(changed.back() ^ 1);
         WriteFile(backup + "/PATIENTS.DB", changed);
       },
       "n'est plus celui qui a été sauvegardé"},
      {"a table file missing", [&] { QFile::remove(backup + "/PATIENTS.DB"); }, "manque"},
      {"a table file that is a link",
       [&] {
         QFile::remove(backup + "/PATIENTS.DB");
         QFile::link("/dev/zero", backup + "/PATIENTS.DB");
       },
       "est un lien"},
      {"no listing: a copy cut short", [&] { QFile::remove(listingPath); }, "est incomplète"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    test.tamper();
    const Outcome refused = Run({"restore", base_});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QString::fromUtf8(test.told))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QString::fromUtf8("Rien n'a été modifié"))) << refused.err.toStdString();
    EXPECT_EQ(Files(base_), imported);
    EXPECT_EQ(ReadFile(outside), "hors de la base");
    WriteFile(listingPath, listing);
    QFile::remove(backup + "/PATIENTS.DB");
    WriteFile(backup + "/PATIENTS.DB", patients);
  }

  // A later backup cut short is not used in place of the one before it.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("cabinet.backup-29991231-235959"));
  WriteFile(dir_.filePath("cabinet.backup-29991231-235959/PATIENTS.DB"), "en cours");
  const Outcome latest = Run({"restore", base_});
  EXPECT_EQ(latest.exitCode, 1);
  EXPECT_TRUE(latest.err.contains(QString::fromUtf8("cabinet.backup-29991231-235959 est incomplète")))
      << latest.err.toStdString();
  EXPECT_EQ(Files(base_), imported);

  // A table name that no file of a table's kinds bears removes nothing else.
  WriteFile(listingPath, listing + "table=GRAVOTIK\n");
  const Outcome restored = Run({"restore", base_, Backups().first()});
  ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
  EXPECT_TRUE(QFile::exists(base_ + "/GRAVOTIK.VER"));
}

// Links in the base are replaced by the files put back, never written
// through; a Letters or NetWork folder that is a link stops a run before it
// changes anything, and a restore too.
TEST_F(BaseBackup, NothingOutsideTheBaseIsReachedThroughALink) {
  const Snapshot before = Files(base_);
  ASSERT_EQ(Import().exitCode, 0);
  const QString outside = dir_.filePath("dehors");
  ASSERT_TRUE(QDir().mkpath(outside + "/NetWork"));
  WriteFile(outside + "/autre.DB", "table d'une autre base");
  WriteFile(outside + "/LET1.HED", "document d'une autre base");
  WriteFile(outside + "/NetWork/PDOXUSRS.NET", "contrôle d'une autre base");
  const Snapshot outsideBefore = Files(outside);

  ASSERT_TRUE(QFile::remove(base_ + "/PATIENTS.DB"));
  ASSERT_TRUE(QFile::link(outside + "/autre.DB", base_ + "/PATIENTS.DB"));
  const Outcome replaced = Run({"restore", base_});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
  EXPECT_EQ(Files(base_), before);
  EXPECT_FALSE(QFileInfo(base_ + "/PATIENTS.DB").isSymLink());
  EXPECT_EQ(Files(outside), outsideBefore);

  for (const char* folder : {"Letters", "NetWork"}) {
    SCOPED_TRACE(folder);
    const QString inBase = base_ + "/" + folder;
    const QString aside = base_ + "-" + folder;
    if (QFileInfo::exists(inBase)) {
      ASSERT_TRUE(QDir().rename(inBase, aside));
    }
    ASSERT_TRUE(QFile::link(std::string(folder) == "Letters" ? outside : outside + "/NetWork", inBase));
    const Snapshot baseLinked = Files(base_);

    const Outcome run = Import();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("est un lien vers un autre dossier"))) << run.err.toStdString();
    if (std::string(folder) == "Letters") {
      const Outcome restore = Run({"restore", base_});
      EXPECT_EQ(restore.exitCode, 1);
      EXPECT_TRUE(restore.err.contains(QString::fromUtf8("est un lien vers un autre dossier")))
          << restore.err.toStdString();
    }
    EXPECT_EQ(Files(outside), outsideBefore);
    EXPECT_EQ(Files(base_), baseLinked);
    QFile::remove(inBase);
    if (QFileInfo::exists(aside)) {
      ASSERT_TRUE(QDir().rename(aside, inBase));
    }
  }

  // A document that the letters stage would write over, linked elsewhere.
  ASSERT_TRUE(QFile::remove(base_ + "/Letters/LET1.HED"));
  ASSERT_TRUE(QFile::link(outside + "/LET1.HED", base_ + "/Letters/LET1.HED"));
  const Snapshot documentLinked = Files(base_);
  const Outcome run = Import();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(
      run.err.contains(QString::fromUtf8("Letters/LET1.HED de la base est un lien qui mène hors de son dossier")))
      << run.err.toStdString();
  EXPECT_EQ(Files(outside), outsideBefore);
  EXPECT_EQ(Files(base_), documentLinked);
}

// A document of Letters that is a link to another of its documents: the
// import would write through it, over that other document, and the backup
// holds no link; the import and a restore both refuse it before any
// change, saying which.
TEST_F(BaseBackup, ADocumentLinkedToAnotherOfLettersIsRefusedByImportAndRestore) {
  ASSERT_EQ(Import().exitCode, 0);
  ASSERT_TRUE(QFile::remove(base_ + "/Letters/LET1.HED"));
  ASSERT_TRUE(QFile::link(base_ + "/Letters/ANCIEN.RTF", base_ + "/Letters/LET1.HED"));
  const Snapshot linked = Files(base_);

  const Outcome run = Import();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(
      QString::fromUtf8("Letters/LET1.HED de la base est un lien vers un autre fichier de son dossier")))
      << run.err.toStdString();
  EXPECT_EQ(Files(base_), linked);

  const Outcome restore = Run({"restore", base_});
  EXPECT_EQ(restore.exitCode, 1);
  EXPECT_TRUE(
      restore.err.contains(QString::fromUtf8("LET1.HED de la base est un lien : la restauration ne passe "
                                             "pas par un lien")))
      << restore.err.toStdString();
  EXPECT_EQ(Files(base_), linked);
  EXPECT_TRUE(QFileInfo(base_ + "/Letters/LET1.HED").isSymLink());
}

// A base whose settings send the connection to an alias's folder: the
// tables backed up and put back are that folder's, which the run wrote.
TEST_F(BaseBackup, TheTablesOfTheAliasFolderAreTheOnesBackedUpAndPutBack) {
  const QString other = dir_.filePath("autre");
  ASSERT_EQ(app::InitBaseCommand().Run({other}), 0);
  WriteFile(dir_.filePath("engine.cfg"), "[alias AUTRE]\nDRIVER=PARADOX\nPATH=" + QFile::encodeName(other) + "/\n");
  WriteFile(base_ + "/GRAVOTIK.VER", "[DBKERNEL]\r\nDBType=1\r\nAlias=AUTRE\r\n");
  const Snapshot before = Files(other);

  const Outcome imported = Import();
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  ASSERT_NE(Files(other), before) << "the run writes the alias's tables";
  const Outcome restored = Run({"restore", base_});
  ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
  EXPECT_EQ(Files(other), before);
}

// Paradox tables in the base folder, but settings that send the connection
// to a SQL server: the run writes the server's tables, so no backup of the
// folder's is announced or made, which could not undo it.
TEST_F(BaseBackup, NoBackupIsMadeOfAFolderWhenTheConnectionIsASqlServer) {
  WriteFile(dir_.filePath("engine.cfg"),
            "[alias CAB]\nDRIVER=SQLITE\nDATABASE NAME=" + QFile::encodeName(dir_.filePath("cab.sqlite")) + "\n");
  ASSERT_EQ(Run({"init-base", dir_.filePath("serveur"), "--alias", "CAB"}).exitCode, 0);
  WriteFile(base_ + "/GRAVOTIK.VER", "[DBKERNEL]\r\nDBType=0\r\nAlias=CAB\r\n");

  const Outcome imported = Import();
  EXPECT_FALSE(imported.err.contains("Sauvegarde de la base")) << imported.err.toStdString();
  EXPECT_TRUE(Backups().isEmpty());
}

// A restore that finds the disk of the base full stops before it changes
// anything: every file is put beside its place before the first rename.
TEST_F(BaseBackup, ARestoreOnAFullDiskChangesNothing) {
  ASSERT_EQ(Import().exitCode, 0);
  const Snapshot imported = Files(base_);
  for (const int writes : {0, 5}) {
    SCOPED_TRACE(writes);
    testing_support::FaultyEnv disk(testing_support::FaultyEnv::Fault::DiskFull, writes + 1);
    disk.LimitTo({platform::QStringToAnsi(base_) + "/"});
    const platform::ScopedEnv scope(disk);
    try {
      app::RestoreBase(platform::QStringToAnsi(base_), platform::QStringToAnsi(dir_.filePath(Backups().first())));
      ADD_FAILURE() << "restored on a full disk";
    } catch (const platform::FileError& error) {
      EXPECT_NE(std::string(error.what()).find(platform::Ansi("le disque est plein")), std::string::npos)
          << error.what();
      EXPECT_NE(std::string(error.what()).find(platform::Ansi("Rien n'a été modifié")), std::string::npos);
    }
    EXPECT_TRUE(disk.Injected());
    EXPECT_EQ(Files(base_), imported);
  }
}

// A run that fails after its purge, on an error no check foresees, puts
// the backup back itself: the base is as before the run, file for file,
// the log, the error box and the account say so, and the run's account
// stays in the base.
TEST_F(BaseBackup, ARunThatFailsAfterItsPurgePutsTheBaseBackItself) {
  qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(dir_.filePath("engine.cfg")));
  const std::string undone = platform::Ansi("la base a été remise dans son état d'avant l'importation");
  struct Case {
    const char* what;
    std::function<void(stages::RunContext&)> failure;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"a file error", [](stages::RunContext&) { throw platform::FileError("Le fichier X.DB est en panne"); },
       "Le fichier X.DB est en panne"},
      {"memory exhausted", [](stages::RunContext&) { throw std::bad_alloc(); }, platform::Ansi("Mémoire insuffisante")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const Snapshot before = Files(base_);
    std::vector<app::Stage> stages = app::StandardStages();
    // After the letters stage overwrote LET1.HED.
    stages.insert(stages.begin() + 7, app::Stage{"Panne", "GLB PATIENT.txt", test.failure});
    testing_support::ScriptedRunView view;
    std::string backup;
    const app::RunResult result = RunHere(view, std::move(stages), &backup);

    EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
    EXPECT_TRUE(undone_);
    EXPECT_EQ(result.message.rfind(test.told, 0), 0u) << result.message;
    EXPECT_NE(result.message.find(undone), std::string::npos) << result.message;
    ASSERT_FALSE(view.script().Messages().empty());
    EXPECT_EQ(view.script().Messages().back().text, result.message);
    ASSERT_FALSE(view.script().LogLines().empty());
    EXPECT_NE(view.script().LogLines().back().find(undone), std::string::npos);
    EXPECT_EQ(Files(base_), before);
    EXPECT_FALSE(backup.empty());
    EXPECT_TRUE(Backups().isEmpty()) << "the backup went back into the base";
    EXPECT_FALSE(QFile::exists(base_ + "/QNIMPORT.RUN"));
    const QByteArray account = ReadFile(accountFile_);
    EXPECT_TRUE(account.contains(QByteArray::fromStdString(undone))) << accountFile_.toStdString();
    QFile::remove(accountFile_);
  }
  qunsetenv("QNIMPORT_ENGINE_CONFIG");
}

}  // namespace
