#include "stage_run_test.h"

#include <QFile>

#include "engine/value_conversion.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/files.h"
#include "tools/base/base_content.h"

namespace testing_support {

void StageRunTest::SetUp() {
  if (GetParam() == TestBase::Flavour::Postgres && !TestBase::PostgresAvailable()) {
    // Under CI=true the server is required: a fatal failure keeps the body
    // from running without a base.
    if (HasFailure()) FAIL() << "no PostgreSQL server for this test";
    GTEST_SKIP() << "QNIMPORT_TEST_PG is not set";
  }
  qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(config_.filePath("engine.cfg")));
  // The system's own format: a Paradox run keeps it, a SQL run replaces it.
  platform::SetShortDateFormat("dd/mm/yyyy");
  platform::SetDateSeparator('/');
  exportFolder_ = platform::QStringToAnsi(export_.path()) + "/export";
  WriteMinimalExport(exportFolder_);
  session_ = engine::CreateStandardSession();
  base_ = std::make_unique<TestBase>(*session_, GetParam());
  base_->CreateStandardTables();
  base_->CloseDirect();
}

void StageRunTest::TearDown() {
  base_.reset();
  platform::SetShortDateFormat("dd/mm/yyyy");
  platform::SetDateSeparator('/');
}

void StageRunTest::ReplaceBase(const std::vector<engine::TableSchema>& tables) {
  base_ = std::make_unique<TestBase>(*session_, GetParam());
  for (const engine::TableSchema& table : tables) base_->CreateTable(table);
  for (const base::TableRows& content : base::InitialContent()) {
    for (const auto& row : content.rows) base_->Insert(content.table, content.fields, row);
  }
  base_->CloseDirect();
}

void StageRunTest::WriteExport(const std::string& name, const std::vector<std::string>& lines) {
  QFile file(QString::fromStdString(platform::AddBackslash(exportFolder_) + name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  for (const std::string& line : lines)
    file.write(QByteArray::fromStdString(platform::Ansi(line) + "\r\n"));
}

app::RunResult StageRunTest::Run(const std::vector<stages::MessageAnswer>& answers, bool debug) {
  view_ = std::make_unique<ScriptedRunView>();
  view_->script().SetFolders(exportFolder_, exportFolder_ + "/Courrier", base_->Folder());
  view_->script().SetDebugChecked(debug);
  view_->script().Answer(stages::MessageAnswer::Yes);
  for (stages::MessageAnswer answer : answers) view_->script().Answer(answer);
  app::ImportRun run(*session_, *view_, passwords_);
  return run.Button1Click();
}

std::map<int64_t, StageRunTest::Row> StageRunTest::Rows(const std::string& table,
                                                        const std::string& idField) {
  std::map<int64_t, Row> rows;
  std::unique_ptr<engine::Cursor> cursor = base_->Direct().OpenTable(table, "");
  std::vector<engine::Value> values;
  for (bool more = cursor->First(); more; more = cursor->Next()) {
    cursor->Read(values);
    Row row;
    for (size_t i = 0; i < values.size(); ++i) {
      row[platform::UpperAscii(cursor->Fields()[i].name)] = values[i];
    }
    rows[engine::ValueToInteger(row.at(platform::UpperAscii(idField)))] = row;
  }
  cursor.reset();
  base_->CloseDirect();
  return rows;
}

std::string StageRunTest::Text(const Row& row, const std::string& field) {
  return engine::ValueToText(row.at(field));
}

int64_t StageRunTest::Integer(const Row& row, const std::string& field) {
  return engine::ValueToInteger(row.at(field));
}

std::string StageRunTest::ErrorBoxText() {
  std::string text;
  int errorBoxes = 0;
  for (const auto& message : script().Messages()) {
    if (message.kind != stages::MessageKind::Error) continue;
    ++errorBoxes;
    text = message.text;
  }
  EXPECT_EQ(errorBoxes, 1);
  return text;
}

bool StageRunTest::LogHas(const std::string& line) {
  for (const std::string& logged : script().LogLines())
    if (logged == line) return true;
  return false;
}

std::vector<std::string> StageRunTest::LogAfter(const std::string& after) {
  const std::vector<std::string>& log = script().LogLines();
  auto from = std::find(log.begin(), log.end(), after);
  if (from == log.end()) return {};
  return std::vector<std::string>(from + 1, log.end());
}

std::string FlavourTestName(const testing::TestParamInfo<TestBase::Flavour>& info) {
  switch (info.param) {
    case TestBase::Flavour::Paradox: return "Paradox";
    case TestBase::Flavour::Sqlite: return "Sqlite";
    case TestBase::Flavour::Postgres: return "Postgres";
    case TestBase::Flavour::PostgresOdbc: return "PostgresOdbc";
  }
  return "";
}

}  // namespace testing_support
