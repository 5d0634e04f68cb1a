// `qnimport import` on a sample practice into a Paradox base: the MEDECINS
// and MEDTRAIT tables hold one row per user and correspondent of the export,
// and an independent reader of the table files (pxlib) reads the same rows
// as the program's own engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/paradox/files/code_page.h"
#include "engine/session.h"
#include "exportfiles/export_file.h"
#include "paradox/pxlib_reader.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "test_base.h"

namespace {

using testing_support::TestBase;

// The table file of that name in the base folder, whatever its letter case.
std::string TableFile(const std::string& folder, const std::string& name) {
  const std::optional<std::string> path = platform::FindFileIgnoringCase(folder, name);
  return path ? *path : std::string();
}

// The code page a Paradox table stores its text in (header word at 0x6A).
int TableCodePage(const std::string& dbPath) {
  QFile file(QString::fromStdString(dbPath));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray header = file.read(0x6C);
  if (header.size() < 0x6C) return 0;
  return static_cast<unsigned char>(header[0x6A]) | static_cast<unsigned char>(header[0x6B]) << 8;
}

// The value of each column of each record of an export file read one line
// per record, as the users stage reads it.
std::vector<std::map<std::string, std::string>> ExportRecords(const std::string& path,
                                                              bool joined) {
  exportfiles::ExportFile file(path);
  std::vector<std::string> header, values;
  file.ReadHeader(header);
  std::vector<std::map<std::string, std::string>> records;
  while (!file.AtEnd()) {
    if (joined) {
      file.ReadExportRecord(values, header.size());
    } else {
      file.ReadSingleLineRecord(values);
    }
    if (values.empty()) continue;
    std::map<std::string, std::string>& record = records.emplace_back();
    for (size_t i = 0; i < header.size() && i < values.size(); ++i) record[header[i]] = values[i];
  }
  return records;
}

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
    const std::string db = TableFile(base_->Folder(), table + ".DB");
    const std::string mb = TableFile(base_->Folder(), table + ".MB");
    EXPECT_FALSE(db.empty()) << table;
    const engine::paradox::testing::PxlibTable independent =
        engine::paradox::testing::ReadWithPxlib(db, mb);
    EXPECT_EQ(independent.errors, "") << table;
    const int codePage = TableCodePage(db);

    std::vector<std::vector<engine::Value>> rows;
    std::map<std::string, size_t> fieldIndex;
    std::unique_ptr<engine::Cursor> cursor = base_->Direct().OpenTable(table, "");
    for (size_t f = 0; f < cursor->Fields().size(); ++f)
      fieldIndex[platform::UpperAscii(cursor->Fields()[f].name)] = f;
    std::vector<engine::Value> row;
    for (bool more = cursor->First(); more; more = cursor->Next()) {
      cursor->Read(row);
      rows.push_back(row);
    }
    cursor.reset();
    base_->CloseDirect();

    EXPECT_EQ(independent.rows.size(), rows.size()) << table;
    for (size_t r = 0; r < rows.size() && r < independent.rows.size(); ++r) {
      if (independent.rows[r].size() != rows[r].size()) {
        ADD_FAILURE() << table << " row " << r << ": pxlib reads " << independent.rows[r].size() << " fields";
        continue;
      }
      for (size_t f = 0; f < rows[r].size(); ++f) {
        engine::Value read = independent.rows[r][f];
        if (read.kind() == engine::Value::Kind::Text) {
          read = engine::Value::Text(engine::paradox::CodePageToAnsi(read.text(), codePage));
        }
        EXPECT_EQ(read, rows[r][f]) << table << " row " << r << " field "
                                    << independent.fieldNames[f];
      }
    }
    const auto text = [](const engine::Value& v) { return v.IsNull() ? std::string() : v.text(); };
    std::map<int64_t, std::pair<std::string, std::string>> names;
    for (const auto& stored : rows) {
      names[stored[fieldIndex.at(table + "_ID")].integer()] = {text(stored[fieldIndex.at("NOM")]),
                                                               text(stored[fieldIndex.at("PRENOM")])};
    }
    return names;
  }

  QTemporaryDir dir_;
  std::string exportFolder_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
};

TEST_F(ImportCommand, FillsUsersAndCorrespondentsOfAParadoxBase) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QNIMPORT_ENGINE_CONFIG", dir_.filePath("engine.cfg"));
  environment.insert("QNIMPORT_SETTINGS", dir_.filePath("qnimport.ini"));
  process.setProcessEnvironment(environment);
  process.start(QN_QNIMPORT_PROGRAM,
                {"import", "--export", platform::AnsiToQString(exportFolder_), "--letters",
                 platform::AnsiToQString(exportFolder_ + "/Courrier"), "--base",
                 platform::AnsiToQString(base_->Folder()), "--yes"});
  ASSERT_TRUE(process.waitForFinished(300000));
  const QString output = QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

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
