// The whole program on a small sample practice: `qnimport import` fills a
// Paradox base, a SQLite base and a PostgreSQL base, and the tables the
// import writes are read back against the export: row counts, the fields of
// every row, the identifier counters; on Paradox an independent reader of
// the table files (pxlib) reads the same rows as the program's engine.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/paradox/code_page.h"
#include "engine/session.h"
#include "engine/value_conversion.h"
#include "exportfiles/export_file.h"
#include "paradox/pxlib_reader.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "test_base.h"
#include "tools/sample/sample_export.h"

namespace {

using testing_support::TestBase;
using Flavour = TestBase::Flavour;

using Record = std::map<std::string, std::string>;  // export column -> value
using Row = std::map<std::string, engine::Value>;    // field name, upper case -> value

// The records of an export file; `joined` reads records whose values run
// over several lines, as the correspondents stage does.
std::vector<Record> ExportRecords(const std::string& path, bool joined) {
  exportfiles::ExportFile file(path);
  std::vector<std::string> header, values;
  file.ReadHeader(header);
  std::vector<Record> records;
  while (!file.AtEnd()) {
    if (joined) {
      file.ReadExportRecord(values, header.size());
    } else {
      file.ReadSingleLineRecord(values);
    }
    if (values.empty()) continue;
    Record& record = records.emplace_back();
    for (size_t i = 0; i < header.size() && i < values.size(); ++i) record[header[i]] = values[i];
  }
  return records;
}

std::string Text(const Row& row, const std::string& field) { return engine::ValueToText(row.at(field)); }

// The code page a Paradox table stores its text in (header word at 0x6A).
int TableCodePage(const std::string& dbPath) {
  QFile file(QString::fromStdString(dbPath));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray header = file.read(0x6C);
  if (header.size() < 0x6C) return 0;
  return static_cast<unsigned char>(header[0x6A]) | static_cast<unsigned char>(header[0x6B]) << 8;
}

class EndToEnd : public testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    if (GetParam() == Flavour::Postgres && !TestBase::PostgresAvailable()) {
      if (HasFailure()) FAIL() << "no PostgreSQL server for this test";
      GTEST_SKIP() << "QNIMPORT_TEST_PG is not set";
    }
    exportFolder_ = platform::QStringToAnsi(dir_.path()) + "/export/";
    sample::SampleOptions options;
    options.exportFolder = platform::AnsiToQString(exportFolder_);
    options.scale = 0.01;
    manifest_ = sample::WriteSampleExport(options);
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, GetParam());
    base_->CreateStandardTables();
    base_->CloseDirect();
  }
  void TearDown() override { base_.reset(); }

  // `qnimport import` on the sample; returns its exit status.
  int RunProgram() {
    QFile config(dir_.filePath("engine.cfg"));
    EXPECT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QByteArray::fromStdString(base_->EngineConfigAlias()));
    config.close();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QNIMPORT_ENGINE_CONFIG", dir_.filePath("engine.cfg"));
    environment.insert("QNIMPORT_SETTINGS", dir_.filePath("qnimport.ini"));
    process.setProcessEnvironment(environment);
    process.start(QN_QNIMPORT_PROGRAM,
                  {"import", "--export", platform::AnsiToQString(exportFolder_), "--letters",
                   platform::AnsiToQString(exportFolder_ + "Courrier"), "--base",
                   platform::AnsiToQString(base_->Folder()), "--yes"});
    EXPECT_TRUE(process.waitForFinished(600000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString()
                                     << process.readAllStandardOutput().toStdString();
    return process.exitCode();
  }

  // The rows of a table by identifier, read through the test's connection.
  std::map<int64_t, Row> Rows(const std::string& table) {
    std::map<int64_t, Row> rows;
    std::unique_ptr<engine::Cursor> cursor = base_->Direct().OpenTable(table, "");
    std::vector<engine::Value> values;
    for (bool more = cursor->First(); more; more = cursor->Next()) {
      cursor->Read(values);
      Row row;
      for (size_t i = 0; i < values.size(); ++i) row[platform::UpperAscii(cursor->Fields()[i].name)] = values[i];
      rows[engine::ValueToInteger(row.at(table + "_ID"))] = row;
    }
    cursor.reset();
    base_->CloseDirect();
    return rows;
  }

  // pxlib reads the table file as the engine reads the table: the same rows
  // in the same order, every value equal.
  void ExpectPxlibReadsTheSameRows(const std::string& table) {
    SCOPED_TRACE(table);
    const auto db = platform::FindFileIgnoringCase(base_->Folder(), table + ".DB");
    const auto mb = platform::FindFileIgnoringCase(base_->Folder(), table + ".MB");
    ASSERT_TRUE(db.has_value());
    const engine::paradox::testing::PxlibTable independent =
        engine::paradox::testing::ReadWithPxlib(*db, mb.value_or(""));
    EXPECT_EQ(independent.errors, "");
    const int codePage = TableCodePage(*db);
    std::vector<std::vector<engine::Value>> rows;
    std::unique_ptr<engine::Cursor> cursor = base_->Direct().OpenTable(table, "");
    std::vector<engine::Value> row;
    for (bool more = cursor->First(); more; more = cursor->Next()) {
      cursor->Read(row);
      rows.push_back(row);
    }
    cursor.reset();
    base_->CloseDirect();
    ASSERT_EQ(independent.rows.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(independent.rows[r].size(), rows[r].size()) << "row " << r;
      for (size_t f = 0; f < rows[r].size(); ++f) {
        engine::Value read = independent.rows[r][f];
        if (read.kind() == engine::Value::Kind::Text) {
          read = engine::Value::Text(engine::paradox::CodePageToAnsi(read.text(), codePage));
        }
        EXPECT_EQ(read, rows[r][f]) << "row " << r << " field " << independent.fieldNames[f];
      }
    }
  }

  static int64_t LargestKey(const std::map<int64_t, Row>& rows) { return rows.empty() ? 0 : rows.rbegin()->first; }

  QTemporaryDir dir_;
  std::string exportFolder_;
  sample::SampleManifest manifest_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
};

TEST_P(EndToEnd, SamplePracticeFillsUsersAndCorrespondents) {
  ASSERT_EQ(RunProgram(), 0);

  // MEDECINS: one row per user of the export, the names exactly as read.
  const std::vector<Record> users = ExportRecords(exportFolder_ + "GLB MEDECIN.txt", false);
  const std::map<int64_t, Row> medecins = Rows("MEDECINS");
  EXPECT_EQ(static_cast<int64_t>(medecins.size()), manifest_.expected.at("Users"));
  ASSERT_EQ(medecins.size(), users.size());
  for (const Record& user : users) {
    const int64_t id = platform::TextToInteger(user.at("CODE MEDECIN"));
    SCOPED_TRACE("MEDECINS " + std::to_string(id));
    ASSERT_EQ(medecins.count(id), 1u);
    const Row& row = medecins.at(id);
    EXPECT_EQ(Text(row, "NOM"), user.at("NOM"));
    EXPECT_EQ(Text(row, "PRENOM"), user.at("PRENOM"));
    EXPECT_EQ(engine::ValueToInteger(row.at("MEDECINS_COMPTABLE_ID")), id);
  }
  EXPECT_EQ(base_->Counter("MEDECINS"), LargestKey(medecins));

  // MEDTRAIT: one row per correspondent, the texts trimmed.
  const std::vector<Record> correspondents = ExportRecords(exportFolder_ + "ADR CARNET ADRESSE.txt", true);
  const std::map<int64_t, Row> medtrait = Rows("MEDTRAIT");
  EXPECT_EQ(static_cast<int64_t>(medtrait.size()), manifest_.expected.at("Correspondents"));
  ASSERT_EQ(medtrait.size(), correspondents.size());
  const std::vector<std::pair<std::string, std::string>> trimmedFields = {
      {"NOM", "NOM"}, {"PRENOM", "PRENOM"}, {"CODE POSTAL", "CP"}, {"VILLE", "VILLE"}, {"ETAT", "PAYS"}};
  for (const Record& correspondent : correspondents) {
    const int64_t id = platform::TextToInteger(correspondent.at("CODE CARNET ADRESSE"));
    SCOPED_TRACE("MEDTRAIT " + std::to_string(id));
    ASSERT_EQ(medtrait.count(id), 1u);
    for (const auto& [column, field] : trimmedFields) {
      EXPECT_EQ(Text(medtrait.at(id), field), platform::Trim(correspondent.at(column))) << field;
    }
  }
  EXPECT_EQ(base_->Counter("MEDTRAIT"), LargestKey(medtrait));
  EXPECT_EQ(base_->Counter("CPBANKS"), 4);

  if (GetParam() == Flavour::Paradox) {
    ExpectPxlibReadsTheSameRows("MEDECINS");
    ExpectPxlibReadsTheSameRows("MEDTRAIT");
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, EndToEnd, testing::Values(Flavour::Paradox, Flavour::Sqlite, Flavour::Postgres),
                         [](const testing::TestParamInfo<Flavour>& info) {
                           switch (info.param) {
                             case Flavour::Paradox: return std::string("Paradox");
                             case Flavour::Sqlite: return std::string("Sqlite");
                             case Flavour::Postgres: return std::string("Postgres");
                           }
                           return std::string();
                         });

}  // namespace
