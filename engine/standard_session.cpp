/*
 * Builds a Session and registers four drivers with it, one for Paradox and one SqlDriver for each
 * of three SQL flavours; the caller owns the session returned.
 */
#include "engine/paradox/driver/paradox_driver.h"
#include "engine/session.h"
#include "engine/sql/sql_driver.h"

namespace engine {

std::unique_ptr<Session> CreateStandardSession() {
  auto session = std::make_unique<Session>();
  session->RegisterDriver(std::make_unique<paradox::ParadoxDriver>());
  session->RegisterDriver(std::make_unique<sql::SqlDriver>(sql::SqlFlavour::MsSql));
  session->RegisterDriver(std::make_unique<sql::SqlDriver>(sql::SqlFlavour::PostgreSql));
  session->RegisterDriver(std::make_unique<sql::SqlDriver>(sql::SqlFlavour::Sqlite));
  return session;
}

}  // namespace engine
