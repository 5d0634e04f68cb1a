// `qnimport import` on a sample practice into a Paradox base: the MEDECINS
// and MEDTRAIT tables hold one row per user and correspondent of the export,
// and an independent reader of the table files (pxlib) reads the same rows
// as the program's own engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "tests/support/program.h"
#include "tests/support/pxlib_comparison.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using testing_support::ExportRecords;
using testing_support::TestBase;

class ImportCommand : public testing::Test {
 protected:
  void SetUp() override {
    exportFolder_ = platform::QStringToAnsi(dir_.path()) + "/export";
    testing_support::WriteSampleExport(exportFolder_);
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, TestBase::Flavour::Paradox);
    base_->CreateStandardTables();
    base_->CloseDirect();
  }

  // Checks that pxlib reads the table as the engine does, and returns the
  // identifier, NOM and PRENOM of each row as the engine reads them.
  std::map<int64_t, std::pair<std::string, std::string>> ReadBothWays(const std::string& table) {
    testing_support::ExpectPxlibReadsAsTheEngine(*base_, table);
    std::map<int64_t, std::pair<std::string, std::string>> names;
    for (const auto& [id, row] : base_->Rows(table, table + "_ID")) {
      names[id] = {testing_support::Text(row, "NOM"), testing_support::Text(row, "PRENOM")};
    }
    return names;
  }

  QTemporaryDir dir_;
  std::string exportFolder_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
};

TEST_F(ImportCommand, FillsUsersAndCorrespondentsOfAParadoxBase) {
  const testing_support::ProgramOutcome outcome =
      testing_support::RunProgram({"import", "--export", platform::AnsiToQString(exportFolder_), "--letters",
                                   platform::AnsiToQString(exportFolder_ + "/Courrier"), "--base",
                                   platform::AnsiToQString(base_->Folder()), "--yes"},
                                  testing_support::ProgramEnvironment(dir_.path()));
  const QString output = outcome.out;
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();

  const auto users = ExportRecords(platform::AddBackslash(exportFolder_) + "GLB MEDECIN.txt", false);
  const auto correspondents =
      ExportRecords(platform::AddBackslash(exportFolder_) + "ADR CARNET ADRESSE.txt", true);
  ASSERT_FALSE(users.empty());
  ASSERT_FALSE(correspondents.empty());
  EXPECT_TRUE(output.contains(QString::number(users.size()) + QString::fromUtf8(" médecins utilisateurs.")))
      << output.toStdString();
  EXPECT_TRUE(output.contains(QString::number(correspondents.size()) + " correspondants."))
      << output.toStdString();

  // MEDECINS: identifier, then the names exactly as read.
  std::map<int64_t, std::pair<std::string, std::string>> expectedUsers;
  for (const auto& record : users) {
    expectedUsers[platform::TextToInteger(record.at("CODE MEDECIN"))] = {record.at("NOM"),
                                                                         record.at("PRENOM")};
  }
  EXPECT_EQ(ReadBothWays("MEDECINS"), expectedUsers);

  // MEDTRAIT: identifier, then the trimmed names.
  std::map<int64_t, std::pair<std::string, std::string>> expectedCorrespondents;
  for (const auto& record : correspondents) {
    expectedCorrespondents[platform::TextToInteger(record.at("CODE CARNET ADRESSE"))] = {
        platform::Trim(record.at("NOM")), platform::Trim(record.at("PRENOM"))};
  }
  EXPECT_EQ(ReadBothWays("MEDTRAIT"), expectedCorrespondents);
}

}  // namespace
