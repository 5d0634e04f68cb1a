#include "test_base.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <atomic>

#include "app/run/required_export_files.h"
#include "database/destination_schema.h"
#include "engine/session.h"
#include "engine/table.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "tools/base/base_content.h"
#include "tools/base/base_settings_texts.h"
#include "tools/sample/sample_export.h"

namespace testing_support {

namespace {

std::atomic<int> nextBaseNumber{1};

void WriteFile(const std::string& path, const std::string& bytes) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// "host=127.0.0.1 port=5432 user=qnimport dbname=postgres" as engine parameters.
std::vector<std::string> PostgresServerParams() {
  const QString spec = qEnvironmentVariable("QNIMPORT_TEST_PG");
  std::vector<std::string> params;
  for (const QString& word : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString key = word.section(QLatin1Char('='), 0, 0);
    const std::string value = word.section(QLatin1Char('='), 1).toStdString();
    if (key == QLatin1String("host")) params.push_back("HOST=" + value);
    if (key == QLatin1String("port")) params.push_back("PORT=" + value);
    if (key == QLatin1String("user")) params.push_back("USER NAME=" + value);
    if (key == QLatin1String("password")) params.push_back("PASSWORD=" + value);
    if (key == QLatin1String("dbname")) params.push_back("DATABASE NAME=" + value);
  }
  return params;
}

std::vector<std::string> WithDatabaseName(std::vector<std::string> params, const std::string& name) {
  std::erase_if(params, [](const std::string& p) { return p.rfind("DATABASE NAME=", 0) == 0; });
  params.push_back("DATABASE NAME=" + name);
  return params;
}

void ExecuteOnServer(engine::Session& session, const std::vector<std::string>& params,
                     const std::string& statement) {
  const std::string alias = "QNTEST_PGADMIN_" + std::to_string(nextBaseNumber++);
  session.AddAlias(alias, "POSTGRESQL", params);
  engine::Database admin(session);
  admin.SetDatabaseName(alias);
  admin.Connect();
  admin.connection().Execute(statement, {});
  admin.Disconnect();
}

}  // namespace

bool TestBase::PostgresAvailable() {
  if (!qEnvironmentVariableIsEmpty("QNIMPORT_TEST_PG")) return true;
  if (qEnvironmentVariable("CI") == QLatin1String("true")) {
    ADD_FAILURE() << "QNIMPORT_TEST_PG is not set: the PostgreSQL tests cannot run";
  }
  return false;
}

TestBase::TestBase(engine::Session& session, Flavour flavour)
    : session_(session), flavour_(flavour) {
  const int number = nextBaseNumber++;
  folder_ = platform::AddBackslash(platform::QStringToAnsi(dir_.path()) + "/base");
  QDir().mkpath(QString::fromStdString(folder_ + "Letters"));
  alias_ = "QNTEST_BASE_" + std::to_string(getpid()) + "_" + std::to_string(number);

  base::BaseSettings settings;
  switch (flavour) {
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
    case Flavour::PostgresOdbc: {
      pgServerParams_ = PostgresServerParams();
      pgDatabase_ = "qnapp_" + std::to_string(getpid()) + "_" + std::to_string(number);
      ExecuteOnServer(session_, pgServerParams_, "CREATE DATABASE " + pgDatabase_);
      driver_ = "POSTGRESQL";
      aliasParams_ = WithDatabaseName(pgServerParams_, pgDatabase_);
      if (flavour == Flavour::PostgresOdbc) aliasParams_.push_back("ODBC DRIVER=PostgreSQL Unicode");
      settings = {true, "", "", alias_};
      break;
    }
  }
  session_.AddAlias(alias_, driver_, aliasParams_);
  WriteFile(folder_ + "GRAVOTIK.VER", base::GravotikVerText(settings));
  WriteFile(folder_ + "EDITOR.INI", base::EditorIniText());
}

TestBase::~TestBase() {
  CloseDirect();
  if (flavour_ == Flavour::Postgres || flavour_ == Flavour::PostgresOdbc) {
    try {
      ExecuteOnServer(session_, pgServerParams_, "DROP DATABASE IF EXISTS " + pgDatabase_ + " WITH (FORCE)");
    } catch (const std::exception& error) {
      ADD_FAILURE() << "dropping " << pgDatabase_ << ": " << error.what();
    }
  }
}

std::string TestBase::EngineConfigAlias() const {
  std::string text = "[alias " + alias_ + "]\nDRIVER=" + driver_ + "\n";
  for (const std::string& param : aliasParams_) text += param + "\n";
  return text;
}

engine::Connection& TestBase::Direct() {
  if (!direct_) {
    direct_ = std::make_unique<engine::Database>(session_);
    direct_->SetDatabaseName(alias_);
    direct_->Connect();
  }
  return direct_->connection();
}

void TestBase::CloseDirect() { direct_.reset(); }

void TestBase::CreateTable(const engine::TableSchema& schema) { Direct().CreateTable(schema); }

void TestBase::CreateStandardTables(bool optionalPatientFields) {
  database::SchemaOptions options;
  options.optionalPatientFields = optionalPatientFields;
  for (const engine::TableSchema& table : database::DestinationTables(options)) CreateTable(table);
  for (const base::TableRows& content : base::InitialContent()) {
    for (const auto& row : content.rows) Insert(content.table, content.fields, row);
  }
}

void TestBase::CreateDataTable(const std::string& name) {
  engine::TableSchema schema;
  schema.name = name;
  schema.fields = {{name + "_ID", engine::FieldType::Long, 0},
                   {"PATIENTS_ID", engine::FieldType::Long, 0},
                   {"TEXTE", engine::FieldType::Alpha, 40}};
  schema.keyFieldCount = 1;
  CreateTable(schema);
}

void TestBase::Insert(const std::string& table, const std::vector<std::string>& fields,
                      const std::vector<engine::Value>& values) {
  Direct();
  engine::Table t;
  t.SetDatabase(direct_.get());
  t.SetTableName(table);
  t.Open();
  t.Append();
  for (size_t i = 0; i < fields.size(); ++i) t.FieldByName(fields[i]).SetValue(values[i]);
  t.Post();
  t.Close();
}

int64_t TestBase::RowCount(const std::string& table) {
  Direct();
  engine::Table t;
  t.SetDatabase(direct_.get());
  t.SetTableName(table);
  t.Open();
  int64_t count = 0;
  for (t.First(); !t.Eof(); t.Next()) ++count;
  return count;
}

std::optional<int64_t> TestBase::Counter(const std::string& name) {
  Direct();
  engine::Table t;
  t.SetDatabase(direct_.get());
  t.SetTableName("ID_VALUES");
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) {
    if (platform::EqualsIgnoreAsciiCase(t.FieldByName("KEY_NAME").AsString(), name)) {
      return t.FieldByName("LAST_VALUE").AsInteger();
    }
  }
  return std::nullopt;
}

void TestBase::SetCounter(const std::string& name, int64_t value) {
  Direct();
  engine::Table t;
  t.SetDatabase(direct_.get());
  t.SetTableName("ID_VALUES");
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) {
    if (platform::EqualsIgnoreAsciiCase(t.FieldByName("KEY_NAME").AsString(), name)) {
      t.Edit();
      t.FieldByName("LAST_VALUE").SetInteger(value);
      t.Post();
      return;
    }
  }
  t.Close();
  Insert("ID_VALUES", {"KEY_NAME", "LAST_VALUE"},
         {engine::Value::Text(name), engine::Value::Integer(value)});
}

std::vector<int64_t> TestBase::IntegerColumn(const std::string& table, const std::string& field) {
  Direct();
  engine::Table t;
  t.SetDatabase(direct_.get());
  t.SetTableName(table);
  t.Open();
  std::vector<int64_t> values;
  for (t.First(); !t.Eof(); t.Next()) values.push_back(t.FieldByName(field).AsInteger());
  return values;
}

void WriteMinimalExport(const std::string& folder) {
  QDir().mkpath(QString::fromStdString(folder));
  for (const app::RequiredExportFile& file : app::RequiredExportFiles()) {
    WriteFile(platform::AddBackslash(folder) + file.name, "CODE;LIBELLE\r\n");
  }
}

void WriteSampleExport(const std::string& folder) {
  sample::SampleOptions options;
  options.exportFolder = platform::AnsiToQString(folder);
  options.scale = 0.01;
  sample::WriteSampleExport(options);
}

}  // namespace testing_support
