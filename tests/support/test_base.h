// A destination base for the run's tests: a Paradox folder, a SQLite file
// or a PostgreSQL database, created through the engine with the tables and
// the initial rows of a new base, in a folder of its own.
//
//   TestBase base(session, TestBase::Flavour::Sqlite);
//   base.CreateStandardTables();
//   base.CloseDirect();            // before a run
//   ... run with base.Folder() ...
//   EXPECT_EQ(base.RowCount("PATIENTS"), 0);
//
// A SQL base's folder holds GRAVOTIK.VER naming the engine alias of the
// base, which the test session defines.
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/database.h"
#include "engine/field_def.h"
#include "engine/value.h"

namespace engine {
class Session;
}

namespace testing_support {

class TestBase {
 public:
  // PostgresOdbc: the PostgreSQL test server through QODBC and psqlODBC.
  enum class Flavour { Paradox, Sqlite, Postgres, PostgresOdbc };

  TestBase(engine::Session& session, Flavour flavour);
  ~TestBase();

  // Whether a PostgreSQL server is given (QNIMPORT_TEST_PG). Under CI=true
  // its absence fails the calling test.
  static bool PostgresAvailable();

  Flavour flavour() const { return flavour_; }
  bool IsSql() const { return flavour_ != Flavour::Paradox; }
  // The base folder as the run gets it (Windows-1252 text).
  const std::string& Folder() const { return folder_; }
  // The base's alias as a section of the engine configuration file, for a
  // program started by the test.
  std::string EngineConfigAlias() const;

  // Every table of a new base, with its initial rows (user 1, the bank
  // accounts, a counter per table).
  // `optionalPatientFields` false: PATIENTS without the three fields a
  // base may lack, as `init-base --without-optional-fields` makes it.
  void CreateStandardTables(bool optionalPatientFields = true);
  void CreateTable(const engine::TableSchema& schema);
  // A table shaped like a DATA table of the base: NAME_ID, PATIENTS_ID, TEXT.
  void CreateDataTable(const std::string& name);

  // Through a connection of the test's own, opened when needed.
  engine::Connection& Direct();
  // Releases that connection (a Paradox table is used by one writer at a time).
  void CloseDirect();
  void Insert(const std::string& table, const std::vector<std::string>& fields,
              const std::vector<engine::Value>& values);
  int64_t RowCount(const std::string& table);
  // LAST_VALUE of a counter of ID_VALUES; nothing when it has no row.
  std::optional<int64_t> Counter(const std::string& name);
  void SetCounter(const std::string& name, int64_t value);
  // The integer values of one field, in table order.
  std::vector<int64_t> IntegerColumn(const std::string& table, const std::string& field);

 private:
  engine::Session& session_;
  Flavour flavour_;
  QTemporaryDir dir_;
  std::string folder_;
  std::string alias_;
  std::string driver_;
  std::vector<std::string> aliasParams_;
  std::string pgDatabase_;
  std::vector<std::string> pgServerParams_;
  std::unique_ptr<engine::Database> direct_;
};

// The fifteen export files, each holding a header line only.
void WriteMinimalExport(const std::string& folder);
// A small practice's export, its letter documents in folder/Courrier.
void WriteSampleExport(const std::string& folder);

}  // namespace testing_support
