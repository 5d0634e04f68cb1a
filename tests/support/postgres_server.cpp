/*
 * Turns the key=value words of QNIMPORT_TEST_PG into engine parameters, and creates and drops
 * databases through the server's maintenance database. The variable is read anew at each call, and
 * each statement makes its own connection.
 */
#include "tests/support/postgres_server.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "engine/sql/sql_driver.h"

namespace testing_support {

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// PostgreSQL refuses to drop the database a session is connected to, so statements go to the
// maintenance database and not to the test's own.
void ExecuteOnServer(const std::string& statement) {
  engine::sql::SqlDriver driver(engine::sql::SqlFlavour::PostgreSql);
  driver.Connect(PostgresServerParams())->Execute(statement, {});
}

}  // namespace

bool PostgresAvailable() { return !EnvironmentValue("QNIMPORT_TEST_PG").empty(); }

bool PostgresRequired() { return EnvironmentValue("CI") == "true"; }

std::vector<std::string> PostgresServerParams() {
  std::istringstream words(EnvironmentValue("QNIMPORT_TEST_PG"));
  std::vector<std::string> params;
  std::string database = "postgres";
  std::string word;
  while (words >> word) {
    const size_t equals = word.find('=');
    // Words without "=" are ignored, and the first "=" splits: "password=a=b" gives the value
    // "a=b".
    if (equals == std::string::npos) continue;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (key == "host") params.push_back("HOST=" + value);
    if (key == "port") params.push_back("PORT=" + value);
    if (key == "user") params.push_back("USER NAME=" + value);
    if (key == "password") params.push_back("PASSWORD=" + value);
    if (key == "dbname") database = value;
  }
  // Added only beside another recognised key: "dbname=x" alone yields an empty list.
  if (!params.empty()) params.push_back("DATABASE NAME=" + database);
  return params;
}

std::vector<std::string> PostgresDatabaseParams(const std::string& name) {
  std::vector<std::string> params = PostgresServerParams();
  for (std::string& param : params) {
    if (param.rfind("DATABASE NAME=", 0) == 0) param = "DATABASE NAME=" + name;
  }
  return params;
}

std::string CreatePostgresDatabase() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, the counter the databases of one
  // program: qn_test_1234_1, then qn_test_1234_2.
  const std::string name = "qn_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  ExecuteOnServer("CREATE DATABASE " + name);
  return name;
}

void DropPostgresDatabase(const std::string& name) {
  ExecuteOnServer("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

}  // namespace testing_support
