/*
 * Each connection gets a dialect of its own, made from its parameters and owned by its session;
 * the constructor's dialect serves only to give the name.
 */
#include "engine/sql/sql_driver.h"

#include "engine/sql/sql_connection.h"
#include "engine/sql/sql_session.h"

namespace engine::sql {

SqlDriver::SqlDriver(SqlFlavour flavour) : flavour_(flavour), name_(MakeDialect(flavour)->DriverName()) {}

std::string SqlDriver::Name() const { return name_; }

std::unique_ptr<Connection> SqlDriver::Connect(const std::vector<std::string>& params) {
  return std::make_unique<SqlConnection>(std::make_shared<SqlSession>(MakeDialect(flavour_, params), params));
}

}  // namespace engine::sql
