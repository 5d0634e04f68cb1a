// `qnimport import` as a script runs it: the real program, without a
// terminal, on a sample export and a SQLite base.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "tests/support/program.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using testing_support::TestBase;

using Outcome = testing_support::ProgramOutcome;

// Each test starts from a fresh SQLite base holding a single old patient, number 9999. That row is
// the marker: it is gone once a purge has gone through, and still there when the program stopped
// before it.
class ImportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, TestBase::Flavour::Sqlite);
    base_->CreateStandardTables();
    base_->Insert("PATIENTS", {"PATIENTS_ID", "NOM"},
                  {engine::Value::Integer(9999), engine::Value::Text("ANCIEN")});
    // The program under test opens this base from another process, so the fixture lets go of its
    // own connection before any run.
    base_->CloseDirect();
    // The engine settings go into the same folder that Run hands to the program's environment,
    // which is how the program and the fixture come to share them.
    base_->WriteEngineConfig(config_.filePath("engine.cfg").toStdString());
    // Only the path is formed here. A test that needs an export writes it there itself, in sample
    // or minimal form.
    exportFolder_ = export_.path() + QStringLiteral("/export");
  }

  Outcome Run(const QStringList& args) {
    return testing_support::RunProgram(args, testing_support::ProgramEnvironment(config_.path()));
  }

  // Leaves out --yes on purpose, so that each test decides whether to add it. The list is returned
  // by value, so appending to it with << changes no other test's arguments.
  QStringList ImportArgs() const {
    return {QStringLiteral("import"), QStringLiteral("--export"), exportFolder_,
            QStringLiteral("--base"), platform::AnsiToQString(base_->Folder())};
  }

  QTemporaryDir config_;
  QTemporaryDir export_;
  QString exportFolder_;
  // Declared before base_, which is built on it: members are destroyed in reverse order, so the
  // base goes first while its session still exists.
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
};

// "ő" has no Windows-1252 byte: init-base makes the folder "base-ő" (never
// "base-?"), and check reads an export folder so named and that base.
TEST_F(ImportCommandTest, InitBaseAndCheckUseFoldersNamedOutsideWindows1252) {
  const QString accented = export_.path() + QString::fromUtf8("/base-ő");
  const Outcome created = Run({QStringLiteral("init-base"), accented});
  ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
  EXPECT_TRUE(created.out.contains(accented)) << created.out.toStdString();
  EXPECT_TRUE(QFileInfo(accented + "/GRAVOTIK.VER").isFile());
  EXPECT_TRUE(platform::FindFileIgnoringCase(platform::PathFromQString(accented), "patients.db"));
  EXPECT_FALSE(QFileInfo::exists(export_.path() + "/base-?"));

  const QString exportDir = export_.path() + QString::fromUtf8("/export-ő");
  // The sample is written under the plain name and renamed afterwards, because the writer takes an
  // ANSI path and could not be given the accented one.
  testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  ASSERT_TRUE(QDir().rename(exportFolder_, exportDir));
  const Outcome check =
      Run({QStringLiteral("check"), QStringLiteral("--export"), exportDir, QStringLiteral("--base"), accented});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
}

TEST_F(ImportCommandTest, ACompletedImportPrintsTheLogAndExitsZero) {
  testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  const Outcome outcome = Run(ImportArgs() << QStringLiteral("--yes"));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
  // Empty parts are skipped so that the newline ending the output does not leave an empty string
  // for lines.back() to return.
  const QStringList lines = outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_TRUE(lines.contains(QStringLiteral("Fin"))) << outcome.out.toStdString();
  EXPECT_EQ(lines.back(),
            QStringLiteral("L'importation des données est terminée, vous pouvez refermer ce programme."));
  EXPECT_TRUE(lines.contains(QStringLiteral("Purge des données")));
  // The error stream holds the account's summary and nothing else.
  const QStringList errLines = outcome.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_FALSE(errLines.isEmpty());
  EXPECT_EQ(errLines.front(), QString::fromUtf8("Bilan de l'importation, par étape :")) << outcome.err.toStdString();
  // Guards the size() - 2 index below: with a single line it would reach before the start of the
  // list.
  ASSERT_GE(errLines.size(), 2);
  EXPECT_TRUE(errLines[errLines.size() - 2].startsWith(QStringLiteral("Compte rendu : "))) << outcome.err.toStdString();
  EXPECT_TRUE(errLines.back().startsWith(QStringLiteral("Page du compte rendu : "))) << outcome.err.toStdString();
  // The old patient must be gone, which shows that the import replaced the data instead of adding
  // to it.
  const std::vector<int64_t> patients = base_->IntegerColumn("PATIENTS", "PATIENTS_ID");
  EXPECT_EQ(std::count(patients.begin(), patients.end(), 9999), 0);
}

// A run stopped after its purge: the stop and its undo, one message in the
// window's box, come on lines of their own on the error stream, never
// joined by a lone carriage return that a terminal would draw one over the
// other.
TEST_F(ImportCommandTest, AStoppedRunsSummaryHasNoLoneCarriageReturn) {
  testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  // Folders where the letters stage puts its documents: it stops there.
  const QString letters = platform::AnsiToQString(base_->Folder()) + QStringLiteral("/Letters");
  // mkpath makes folders, not files, so LET1.HED to LET9.HED are names at which no document can be
  // written.
  for (int n = 1; n <= 9; ++n) ASSERT_TRUE(QDir().mkpath(letters + QStringLiteral("/LET%1.HED").arg(n)));
  const Outcome outcome = Run(ImportArgs() << QStringLiteral("--yes"));
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err.toStdString();
  EXPECT_FALSE(outcome.err.contains(QLatin1Char('\r'))) << outcome.err.toStdString();
  const QStringList errLines = outcome.err.split(QLatin1Char('\n'));
  // filter keeps the lines containing the text, so a size of 1 means the stop is told once. The
  // contains check on the list below is stricter: a whole line must equal the undo message, which
  // fails if anything is joined to it.
  EXPECT_EQ(errLines.filter(QStringLiteral("Importation arrêtée avant la fin : ")).size(), 1)
      << outcome.err.toStdString();
  EXPECT_TRUE(errLines.contains(
      QString::fromUtf8("Importation arrêtée : la base a été remise dans son état d'avant l'importation.")))
      << outcome.err.toStdString();
}

TEST_F(ImportCommandTest, AMissingExportFileIsNamedOnTheErrorStream) {
  testing_support::WriteMinimalExport(platform::QStringToAnsi(exportFolder_));
  ASSERT_TRUE(platform::DeleteFile(platform::QStringToAnsi(exportFolder_) + "/CON CONSULTATION.txt"));
  const Outcome outcome = Run(ImportArgs() << QStringLiteral("--yes"));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err.trimmed(),
            QStringLiteral("Le fichier \"CON CONSULTATION.txt\" n'existe pas. Vous devez l'exporter "
                           "de la base V4 de Quintaro"));
  // The old patient is still there, so the missing file stopped the run before its purge.
  EXPECT_EQ(base_->RowCount("PATIENTS"), 1);
}

// With no one to answer, the question is still printed on the output, the error stream names the
// option to add, and the base is left as it was.
TEST_F(ImportCommandTest, WithoutATerminalTheImportNeedsYes) {
  testing_support::WriteMinimalExport(platform::QStringToAnsi(exportFolder_));
  const Outcome outcome = Run(ImportArgs());
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.out.contains(QStringLiteral("Souhaitez-vous lancer l'importation ?")));
  EXPECT_TRUE(outcome.err.contains(QStringLiteral("--yes")));
  EXPECT_EQ(base_->RowCount("PATIENTS"), 1);
}

TEST_F(ImportCommandTest, UsageErrorsExitTwo) {
  // Four ways to get the arguments wrong: no --base at all, --base without its value, an unknown
  // option and an unknown command. The export folder is never written here, yet the code must be 2
  // and not the 1 of an import that was refused or stopped.
  for (const QStringList& args :
       {QStringList{QStringLiteral("import"), QStringLiteral("--export"), exportFolder_},
        QStringList{QStringLiteral("import"), QStringLiteral("--base")},
        ImportArgs() << QStringLiteral("--bogus"), QStringList{QStringLiteral("bogus")}}) {
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(outcome.err.isEmpty());
  }
  EXPECT_EQ(Run({QStringLiteral("--version")}).exitCode, 0);
  const Outcome help = Run({QStringLiteral("import"), QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains(QStringLiteral("--yes")));
}

}  // namespace
