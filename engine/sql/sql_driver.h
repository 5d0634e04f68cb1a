// The SQL driver: a database on a SQL server through QtSql, in one of three
// flavours, each registered under its own name: "MSSQL" (SQL Server through
// ODBC), "POSTGRESQL" and "SQLITE". The parameters of each flavour are told
// in its dialect's file (mssql_dialect.cpp, postgresql_dialect.cpp,
// sqlite_dialect.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "engine/sql/sql_dialect.h"

namespace engine::sql {

class SqlDriver : public Driver {
 public:
  explicit SqlDriver(SqlFlavour flavour);
  std::string Name() const override;
  // Raises EngineError when the server cannot be reached or refuses the
  // login; the message never holds the password.
  std::unique_ptr<Connection> Connect(const std::vector<std::string>& params) override;

 private:
  SqlFlavour flavour_;
  std::string name_;
};

}  // namespace engine::sql
