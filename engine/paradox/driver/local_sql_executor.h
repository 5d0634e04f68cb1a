// Runs the local SQL (local_sql_statement.h) on the tables of one folder.
//
// Conditions compare a column with a value brought to the column's type
// (value_coercion.h): text exactly, byte for byte; a date parameter against
// a timestamp column finds the timestamps at midnight of that day. A null
// value equals nothing, as in SQL. Rows are found through the shared
// table's indexes (shared_table.h), so a statement run once per record of a
// large table costs a lookup, not a scan.
//
// "SELECT * FROM X" without WHERE gives a cursor on the table itself,
// updatable when live; every other SELECT gives its rows read only.
// Statements run on their own, outside any transaction: an UPDATE refused
// at its third row keeps the first two changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/driver.h"
#include "engine/paradox/driver/shared_table.h"
#include "engine/paradox/localsql/local_sql_statement.h"

namespace engine::paradox {

class LocalSqlExecutor {
 public:
  // Gives the open table of that name; raises EngineError (TableNotFound).
  using TableOpener = std::function<std::shared_ptr<SharedTable>(const std::string& name)>;

  explicit LocalSqlExecutor(TableOpener opener) : opener_(std::move(opener)) {}

  // A SELECT; any other statement raises EngineError.
  std::unique_ptr<Cursor> Open(const std::string& sql, const ParamList& params, bool live);
  // Any statement; returns the number of rows inserted, changed or deleted
  // (0 for a SELECT).
  int64_t Execute(const std::string& sql, const ParamList& params);

 private:
  const SqlStatement& Parsed(const std::string& sql);

  TableOpener opener_;
  std::unordered_map<std::string, SqlStatement> parsed_;
};

}  // namespace engine::paradox
