// A destination base for a test, in a folder of its own: a Paradox folder, a
// SQLite file or a database of its own on the PostgreSQL test server
// (dropped with the object), known to an engine session under an alias of
// its own.
//
//   TestBase base(session, Flavour::Sqlite);   // or TestBase base(flavour): a session of its own
//   base.CreateStandardTables();
//   base.CloseDirect();            // before a run
//   ... run with base.Folder() ...
//   EXPECT_EQ(base.RowCount("PATIENTS"), 0);
//   EXPECT_EQ(Text(base.Rows("PATIENTS", "PATIENTS_ID").at(1), "NOM"), "MARTIN");
//
// The folder holds GRAVOTIK.VER naming the base (the alias of a SQL base,
// which the session defines; EngineConfigAlias() gives it to a program the
// test starts), EDITOR.INI and the Letters folder, as a new base does.
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/database.h"
#include "engine/field_def.h"
#include "engine/value.h"
#include "tests/support/flavour.h"

namespace engine {
class Session;
}

namespace testing_support {

// A row read back: its values by field name, upper case.
using Row = std::map<std::string, engine::Value>;
std::string Text(const Row& row, const std::string& field);
int64_t Integer(const Row& row, const std::string& field);

class TestBase {
 public:
  using Flavour = testing_support::Flavour;

  // A base that `session` knows, in the folder `folder` (a path) when given,
  // otherwise in a folder of its own.
  TestBase(engine::Session& session, Flavour flavour, std::string folder = {});
  // A base with an engine session of its own.
  explicit TestBase(Flavour flavour);
  ~TestBase();
  TestBase(const TestBase&) = delete;
  TestBase& operator=(const TestBase&) = delete;

  Flavour flavour() const { return flavour_; }
  bool IsSql() const { return testing_support::IsSql(flavour_); }
  // The base folder as the run gets it (a path, with its trailing
  // separator).
  const std::string& Folder() const { return folder_; }
  const std::string& Alias() const { return alias_; }
  engine::Session& session() { return *session_; }
  // The base's alias as a section of the engine configuration file, for a
  // program started by the test; WriteEngineConfig writes that file.
  std::string EngineConfigAlias() const;
  void WriteEngineConfig(const std::string& path) const;

  // Every table of a new base, with its initial rows (user 1, the bank
  // accounts, a counter per table).
  // `optionalPatientFields` false: PATIENTS without the three fields a
  // base may lack, as `init-base --without-optional-fields` makes it.
  void CreateStandardTables(bool optionalPatientFields = true);
  // `tables` (those of a new base with a field left out, say) and the rows
  // of a new base.
  void CreateTablesWithInitialRows(const std::vector<engine::TableSchema>& tables);
  void CreateTable(const engine::TableSchema& schema);
  // A table shaped like a DATA table of the base: NAME_ID, PATIENTS_ID, TEXT.
  void CreateDataTable(const std::string& name);

  // The test's own connection to the base, opened when needed.
  engine::Database& Database();
  engine::Connection& Direct() { return Database().connection(); }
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
  // The rows of a table by their identifier, and its rows' values in table
  // order; the connection is released afterwards.
  std::map<int64_t, Row> Rows(const std::string& table, const std::string& idField);
  std::vector<std::vector<engine::Value>> TableRows(const std::string& table);
  // Every row of every table as text, sorted within its table: two
  // snapshots are equal when the base holds the same rows.
  using Snapshot = std::map<std::string, std::vector<std::string>>;
  Snapshot TakeSnapshot();

 private:
  // The folder, the alias and the database of the flavour.
  void Create();
  // Every row of `table` in table order, with the names of its fields;
  // `release`: the connection is released afterwards.
  std::vector<std::vector<engine::Value>> ReadTable(const std::string& table, std::vector<std::string>& fieldNames,
                                                    bool release = true);

  std::unique_ptr<engine::Session> ownSession_;
  engine::Session* session_;
  Flavour flavour_;
  QTemporaryDir dir_;
  std::string givenFolder_;
  std::string folder_;
  std::string alias_;
  std::string driver_;
  std::vector<std::string> aliasParams_;
  std::string pgDatabase_;
  std::unique_ptr<engine::Database> direct_;
};

}  // namespace testing_support
