#include "engine/session.h"
#include "engine/sql/sql_driver.h"

#ifdef QN_HAVE_PARADOX_DRIVER
#include "engine/paradox/paradox_driver.h"
#endif

namespace engine {

std::unique_ptr<Session> CreateStandardSession() {
  auto session = std::make_unique<Session>();
#ifdef QN_HAVE_PARADOX_DRIVER
  session->RegisterDriver(std::make_unique<paradox::ParadoxDriver>());
#endif
  session->RegisterDriver(std::make_unique<sql::SqlDriver>(sql::SqlFlavour::MsSql));
  session->RegisterDriver(std::make_unique<sql::SqlDriver>(sql::SqlFlavour::PostgreSql));
  session->RegisterDriver(std::make_unique<sql::SqlDriver>(sql::SqlFlavour::Sqlite));
  return session;
}

}  // namespace engine
