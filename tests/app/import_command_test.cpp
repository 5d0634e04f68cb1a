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
#include "tests/support/program.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using testing_support::TestBase;

using Outcome = testing_support::ProgramOutcome;

class ImportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, TestBase::Flavour::Sqlite);
    base_->CreateStandardTables();
    base_->Insert("PATIENTS", {"PATIENTS_ID", "NOM"},
                  {engine::Value::Integer(9999), engine::Value::Text("ANCIEN")});
    base_->CloseDirect();
    base_->WriteEngineConfig(config_.filePath("engine.cfg").toStdString());
    exportFolder_ = export_.path() + QStringLiteral("/export");
  }

  Outcome Run(const QStringList& args) {
    return testing_support::RunProgram(args, testing_support::ProgramEnvironment(config_.path()));
  }

  QStringList ImportArgs() const {
    return {QStringLiteral("import"), QStringLiteral("--export"), exportFolder_,
            QStringLiteral("--base"), platform::AnsiToQString(base_->Folder())};
  }

  QTemporaryDir config_;
  QTemporaryDir export_;
  QString exportFolder_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
};

// A folder named with a character Windows-1252 cannot hold would reach the
// disk with a '?' in its place: an import into "cab-ő" emptied the base
// "cab-?". Such a folder is refused, naming the character, and the base
// "cab-?" stays as an earlier import left it.
TEST_F(ImportCommandTest, AFolderNamedOutsideWindows1252IsRefusedAndCabQuestionMarkStays) {
  testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  const QString question = export_.path() + QStringLiteral("/cab-?");
  const QString accented = export_.path() + QString::fromUtf8("/cab-ő");
  ASSERT_EQ(Run({QStringLiteral("init-base"), question}).exitCode, 0);
  const QStringList import = {QStringLiteral("import"), QStringLiteral("--export"),    exportFolder_,
                              QStringLiteral("--yes"),  QStringLiteral("--no-backup"), QStringLiteral("--base")};
  ASSERT_EQ(Run(import + QStringList{question}).exitCode, 0);
  const auto folderBytes = [&] {
    std::map<QString, QByteArray> files;
    QDirIterator it(question, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (file.open(QIODevice::ReadOnly)) files[file.fileName()] = file.readAll();
    }
    return files;
  };
  const std::map<QString, QByteArray> before = folderBytes();

  for (const QStringList& args : {import + QStringList{accented}, QStringList{QStringLiteral("init-base"), accented},
                                  QStringList{QStringLiteral("check"), QStringLiteral("--export"), accented}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains(QString::fromUtf8("contient « ő » (U+0151)"))) << outcome.err.toStdString();
  }
  EXPECT_TRUE(folderBytes() == before) << "cab-? changed";
  EXPECT_FALSE(QFileInfo::exists(accented));
}

TEST_F(ImportCommandTest, ACompletedImportPrintsTheLogAndExitsZero) {
  testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  const Outcome outcome = Run(ImportArgs() << QStringLiteral("--yes"));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
  const QStringList lines = outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  EXPECT_TRUE(lines.contains(QStringLiteral("Fin"))) << outcome.out.toStdString();
  EXPECT_EQ(lines.back(),
            QStringLiteral("L'importation des données est terminée, vous pouvez refermer ce programme."));
  EXPECT_TRUE(lines.contains(QStringLiteral("Purge des données")));
  // The error stream holds the account's summary and nothing else.
  const QStringList errLines = outcome.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_FALSE(errLines.isEmpty());
  EXPECT_EQ(errLines.front(), QString::fromUtf8("Bilan de l'importation, par étape :")) << outcome.err.toStdString();
  ASSERT_GE(errLines.size(), 2);
  EXPECT_TRUE(errLines[errLines.size() - 2].startsWith(QStringLiteral("Compte rendu : "))) << outcome.err.toStdString();
  EXPECT_TRUE(errLines.back().startsWith(QStringLiteral("Page du compte rendu : "))) << outcome.err.toStdString();
  const std::vector<int64_t> patients = base_->IntegerColumn("PATIENTS", "PATIENTS_ID");
  EXPECT_EQ(std::count(patients.begin(), patients.end(), 9999), 0);
}

TEST_F(ImportCommandTest, AMissingExportFileIsNamedOnTheErrorStream) {
  testing_support::WriteMinimalExport(platform::QStringToAnsi(exportFolder_));
  ASSERT_TRUE(platform::DeleteFile(platform::QStringToAnsi(exportFolder_) + "/CON CONSULTATION.txt"));
  const Outcome outcome = Run(ImportArgs() << QStringLiteral("--yes"));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err.trimmed(),
            QStringLiteral("Le fichier \"CON CONSULTATION.txt\" n'existe pas. Vous devez l'exporter "
                           "de la base V4 de Quintaro"));
  EXPECT_EQ(base_->RowCount("PATIENTS"), 1);
}

TEST_F(ImportCommandTest, WithoutATerminalTheImportNeedsYes) {
  testing_support::WriteMinimalExport(platform::QStringToAnsi(exportFolder_));
  const Outcome outcome = Run(ImportArgs());
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.out.contains(QStringLiteral("Souhaitez-vous lancer l'importation ?")));
  EXPECT_TRUE(outcome.err.contains(QStringLiteral("--yes")));
  EXPECT_EQ(base_->RowCount("PATIENTS"), 1);
}

TEST_F(ImportCommandTest, UsageErrorsExitTwo) {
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
