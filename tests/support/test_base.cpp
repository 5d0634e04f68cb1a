/*
 * Builds a throwaway base of a chosen flavour, registers it as an alias in an engine session, and
 * lets a test fill it and read it back. Creation prepares the folder, the alias and the settings
 * files but no tables; those come from separate calls. Table work goes through a direct connection
 * that is opened when needed and has to be closed before other code takes over the base. Snapshots
 * turn the whole content into comparable text.
 */
#include "tests/support/test_base.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <atomic>

#include "database/destination_schema.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/value_conversion.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "tests/support/postgres_server.h"
#include "tests/support/test_files.h"
#include "tools/base/base_content.h"
#include "tools/base/base_settings_texts.h"

namespace testing_support {

namespace {

// Shared by the whole program, so bases living side by side get distinct aliases; the process id
// added in Create separates test programs running at once. Process 4242 makes QNTEST_BASE_4242_1,
// then QNTEST_BASE_4242_2.
std::atomic<int> nextBaseNumber{1};

// The ID_VALUES row of the counter `name`, the table on it; false when it
// has none.
bool FindCounter(engine::Table& table, const std::string& name) {
  table.SetTableName("ID_VALUES");
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    // Returning before Next() keeps the table open on the matching row, which Counter reads and
    // SetCounter edits in place. Case is ignored, and the first match wins.
    if (platform::EqualsIgnoreAsciiCase(table.FieldByName("KEY_NAME").AsString(), name)) return true;
  }
  return false;
}

}  // namespace

// The field must be given in upper case, as Rows() stores its keys; at() throws for a name that is
// not there.
std::string Text(const Row& row, const std::string& field) { return engine::ValueToText(row.at(field)); }

int64_t Integer(const Row& row, const std::string& field) { return engine::ValueToInteger(row.at(field)); }

TestBase::TestBase(engine::Session& session, Flavour flavour, std::string folder)
    : session_(&session), flavour_(flavour), givenFolder_(std::move(folder)) {
  Create();
}

// With no session from the caller, the base owns one and session_ points to it.
TestBase::TestBase(Flavour flavour)
    : ownSession_(engine::CreateStandardSession()), session_(ownSession_.get()), flavour_(flavour) {
  Create();
}

void TestBase::Create() {
  const int number = nextBaseNumber++;
  folder_ =
      platform::AddBackslash(givenFolder_.empty() ? platform::PathFromQString(dir_.path()) + "/base" : givenFolder_);
  // mkpath creates missing parents, so this one call also makes the base folder that the settings
  // files below are written to.
  QDir().mkpath(QString::fromStdString(folder_ + "Letters"));
  alias_ = "QNTEST_BASE_" + std::to_string(getpid()) + "_" + std::to_string(number);

  // Paradox keeps these defaults; the other flavours fill in the alias.
  base::BaseSettings settings;
  switch (flavour_) {
    case Flavour::Paradox:
      driver_ = "PARADOX";
      aliasParams_ = {"PATH=" + folder_};
      break;
    case Flavour::Sqlite:
      driver_ = "SQLITE";
      aliasParams_ = {"DATABASE NAME=" + folder_ + "base.sqlite"};
      settings = {true, "", "", alias_};
      break;
    case Flavour::Postgres:
    // Both PostgreSQL flavours use a database of their own and the same driver name; the ODBC one
    // differs by a single extra parameter.
    case Flavour::PostgresOdbc:
      pgDatabase_ = CreatePostgresDatabase();
      driver_ = "POSTGRESQL";
      aliasParams_ = PostgresDatabaseParams(pgDatabase_);
      if (flavour_ == Flavour::PostgresOdbc) aliasParams_.push_back("ODBC DRIVER=PostgreSQL Unicode");
      settings = {true, "", "", alias_};
      break;
  }
  session_->AddAlias(alias_, driver_, aliasParams_);
  WriteBytes(folder_ + "GRAVOTIK.VER", base::GravotikVerText(settings));
  WriteBytes(folder_ + "EDITOR.INI", base::EditorIniText());
}

TestBase::~TestBase() {
  // The connection goes first because PostgreSQL refuses to drop a database that still has
  // sessions on it. File-based flavours leave pgDatabase_ empty and stop after this.
  CloseDirect();
  if (pgDatabase_.empty()) return;
  // An exception leaving a destructor would end the whole test program, so a failed drop is
  // reported as a test failure instead.
  try {
    DropPostgresDatabase(pgDatabase_);
  } catch (const std::exception& error) {
    ADD_FAILURE() << "dropping " << pgDatabase_ << ": " << error.what();
  }
}

std::string TestBase::EngineConfigAlias() const {
  // A SQLite base gives an [alias ...] header, then DRIVER=SQLITE, then its DATABASE NAME= line,
  // each on its own line.
  std::string text = "[alias " + alias_ + "]\nDRIVER=" + driver_ + "\n";
  for (const std::string& param : aliasParams_) text += param + "\n";
  return text;
}

void TestBase::WriteEngineConfig(const std::string& path) const { WriteBytes(path, EngineConfigAlias()); }

engine::Database& TestBase::Database() {
  // Opened at first use and again after a CloseDirect(), which invalidates references returned
  // earlier.
  if (!direct_) {
    direct_ = std::make_unique<engine::Database>(*session_);
    direct_->SetDatabaseName(alias_);
    direct_->Connect();
  }
  return *direct_;
}

void TestBase::CloseDirect() { direct_.reset(); }

void TestBase::CreateTable(const engine::TableSchema& schema) { Direct().CreateTable(schema); }

void TestBase::CreateStandardTables(bool optionalPatientFields) {
  database::SchemaOptions options;
  options.optionalPatientFields = optionalPatientFields;
  CreateTablesWithInitialRows(database::DestinationTables(options));
}

void TestBase::CreateTablesWithInitialRows(const std::vector<engine::TableSchema>& tables) {
  // All tables exist before the first row goes in. The initial rows are inserted whatever `tables`
  // contains, so the list has to include the tables they belong to.
  for (const engine::TableSchema& table : tables) CreateTable(table);
  for (const base::TableRows& content : base::InitialContent()) {
    for (const auto& row : content.rows) Insert(content.table, content.fields, row);
  }
}

void TestBase::CreateDataTable(const std::string& name) {
  engine::TableSchema schema;
  schema.name = name;
  // For the name NOTES the fields are NOTES_ID, PATIENTS_ID and TEXTE, with a key of one field.
  schema.fields = {{name + "_ID", engine::FieldType::Long, 0},
                   {"PATIENTS_ID", engine::FieldType::Long, 0},
                   {"TEXTE", engine::FieldType::Alpha, 40}};
  schema.keyFieldCount = 1;
  CreateTable(schema);
}

void TestBase::Insert(const std::string& table, const std::vector<std::string>& fields,
                      const std::vector<engine::Value>& values) {
  engine::Table t;
  t.SetDatabase(&Database());
  t.SetTableName(table);
  t.Open();
  t.Append();
  // Values pair with fields by position. There must be at least as many values as fields, since
  // values[i] is not checked; extra values are ignored.
  for (size_t i = 0; i < fields.size(); ++i) t.FieldByName(fields[i]).SetValue(values[i]);
  t.Post();
  t.Close();
}

int64_t TestBase::RowCount(const std::string& table) {
  engine::Table t;
  t.SetDatabase(&Database());
  t.SetTableName(table);
  t.Open();
  int64_t count = 0;
  for (t.First(); !t.Eof(); t.Next()) ++count;
  return count;
}

std::optional<int64_t> TestBase::Counter(const std::string& name) {
  engine::Table t;
  t.SetDatabase(&Database());
  // An absent counter gives nullopt, which a test can tell from a stored 0.
  if (!FindCounter(t, name)) return std::nullopt;
  return t.FieldByName("LAST_VALUE").AsInteger();
}

void TestBase::SetCounter(const std::string& name, int64_t value) {
  {
    // The inner block destroys this table before Insert opens ID_VALUES through another one.
    engine::Table t;
    t.SetDatabase(&Database());
    if (FindCounter(t, name)) {
      t.Edit();
      t.FieldByName("LAST_VALUE").SetInteger(value);
      t.Post();
      return;
    }
  }
  Insert("ID_VALUES", {"KEY_NAME", "LAST_VALUE"}, {engine::Value::Text(name), engine::Value::Integer(value)});
}

std::vector<int64_t> TestBase::IntegerColumn(const std::string& table, const std::string& field) {
  engine::Table t;
  t.SetDatabase(&Database());
  t.SetTableName(table);
  t.Open();
  std::vector<int64_t> values;
  for (t.First(); !t.Eof(); t.Next()) values.push_back(t.FieldByName(field).AsInteger());
  return values;
}

std::vector<std::vector<engine::Value>> TestBase::ReadTable(const std::string& table,
                                                            std::vector<std::string>& fieldNames, bool release) {
  std::vector<std::vector<engine::Value>> rows;
  std::unique_ptr<engine::Cursor> cursor = Direct().OpenTable(table, "");
  fieldNames.clear();
  // Names are put in upper case and kept in the cursor's field order, so that fieldNames[i]
  // belongs to values[i] in every row.
  for (const engine::FieldDef& field : cursor->Fields()) fieldNames.push_back(platform::UpperAscii(field.name));
  std::vector<engine::Value> values;
  for (bool more = cursor->First(); more; more = cursor->Next()) {
    cursor->Read(values);
    rows.push_back(values);
  }
  // The cursor came from the direct connection, so it is let go before that connection may be
  // closed.
  cursor.reset();
  if (release) CloseDirect();
  return rows;
}

namespace {

// A value as text, whatever the process's date settings.
std::string SnapshotText(const engine::Value& value) {
  // ISO text does not depend on the short date format: 5 March 2024 is 2024-03-05 whether a run
  // has set "mm/dd/yyyy" or not, so snapshots taken before and after it compare equal.
  switch (value.kind()) {
    case engine::Value::Kind::Date: return value.date().toString(Qt::ISODate).toStdString();
    case engine::Value::Kind::Time: return value.time().toString(Qt::ISODateWithMs).toStdString();
    case engine::Value::Kind::DateTime: return value.dateTime().toString(Qt::ISODateWithMs).toStdString();
    default: return engine::ValueToText(value);
  }
}

}  // namespace

TestBase::Snapshot TestBase::TakeSnapshot() {
  Snapshot snapshot;
  std::vector<std::string> tables = Direct().TableNames();
  for (const std::string& table : tables) {
    // operator[] adds the entry even when the table has no rows, so an empty table differs from a
    // missing one.
    std::vector<std::string>& rows = snapshot[table];
    std::vector<std::string> fieldNames;
    // Passing false keeps the connection open from one table to the next. It is still open when
    // the snapshot returns, and the caller closes it.
    for (const std::vector<engine::Value>& values : ReadTable(table, fieldNames, false)) {
      std::string row;
      for (const engine::Value& value : values) {
        // The kind goes in front so that an integer 1 and a text "1" do not compare equal.
        row += std::to_string(static_cast<int>(value.kind())) + ":" + SnapshotText(value) + "|";
      }
      rows.push_back(std::move(row));
    }
    // Sorting makes the comparison independent of the order rows are read in; duplicates stay, so
    // their number still counts.
    std::sort(rows.begin(), rows.end());
  }
  return snapshot;
}

std::vector<std::vector<engine::Value>> TestBase::TableRows(const std::string& table) {
  std::vector<std::string> fieldNames;
  return ReadTable(table, fieldNames);
}

std::map<int64_t, Row> TestBase::Rows(const std::string& table, const std::string& idField) {
  std::vector<std::string> fieldNames;
  std::map<int64_t, Row> rows;
  for (const std::vector<engine::Value>& values : ReadTable(table, fieldNames)) {
    Row row;
    for (size_t i = 0; i < values.size(); ++i) row[fieldNames[i]] = values[i];
    // idField may be in any case, as it is raised to match the keys. If two rows share an
    // identifier, the later one replaces the earlier.
    rows[engine::ValueToInteger(row.at(platform::UpperAscii(idField)))] = row;
  }
  return rows;
}

}  // namespace testing_support
