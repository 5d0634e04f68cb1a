/*
 * Gives each test a live, empty database of the flavour named by its parameter and removes it
 * afterwards. SetUp decides whether the flavour can run and then builds a LiveBase, which
 * registers an alias in its own session and connects through it. Paradox and SQLite keep their
 * data in a temporary folder. PostgreSQL first needs a connection to the server of
 * QNIMPORT_TEST_PG to create a database, and the destructor opens another one to drop it.
 */
#include "tests/database/live_base.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

namespace database_testing {

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string UniqueDatabaseName() {
  static std::atomic<int> counter{0};
  // The process number separates test programs that run at the same time, and the counter
  // separates bases within one. The name is all lower case because PostgreSQL folds unquoted
  // names, as in the CREATE DATABASE below, to lower case.
  return "qn_database_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

std::vector<std::string> WithDatabaseName(std::vector<std::string> params, const std::string& name) {
  for (std::string& param : params) {
    // An entry is replaced but not added, so the list must already contain a DATABASE NAME.
    if (param.rfind("DATABASE NAME=", 0) == 0) param = "DATABASE NAME=" + name;
  }
  return params;
}

std::unique_ptr<engine::Database> Connect(engine::Session& session, const std::string& driver,
                                          std::vector<std::string> params) {
  static std::atomic<int> counter{0};
  // A PostgreSQL base registers several aliases in one session, so each needs its own name.
  const std::string alias = "LIVE_TEST_BASE_" + std::to_string(++counter);
  session.AddAlias(alias, driver, std::move(params));
  auto db = std::make_unique<engine::Database>(session);
  db->SetDatabaseName(alias);
  db->Connect();
  return db;
}

}  // namespace

std::string FlavourName(Flavour flavour) {
  switch (flavour) {
    case Flavour::Paradox: return "Paradox";
    case Flavour::Sqlite: return "Sqlite";
    case Flavour::Postgres: return "Postgres";
  }
  return "?";
}

std::vector<std::string> PostgresParams() {
  std::istringstream words(EnvironmentValue("QNIMPORT_TEST_PG"));
  std::vector<std::string> params;
  std::string word;
  while (words >> word) {
    // Cutting at the first equals sign lets a value contain others: password=a=b gives
    // PASSWORD=a=b.
    const size_t equals = word.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (key == "host") params.push_back("HOST=" + value);
    if (key == "port") params.push_back("PORT=" + value);
    if (key == "user") params.push_back("USER NAME=" + value);
    if (key == "password") params.push_back("PASSWORD=" + value);
    if (key == "dbname") params.push_back("DATABASE NAME=" + value);
  }
  return params;
}

bool PostgresAvailable() { return !PostgresParams().empty(); }

LiveBase::LiveBase(Flavour flavour)
    : flavour_(flavour), folderPath_(folder_.Path()), session_(engine::CreateStandardSession()) {
  switch (flavour) {
    case Flavour::Paradox:
      db_ = Connect(*session_, "PARADOX", {"PATH=" + folderPath_});
      break;
    case Flavour::Sqlite:
      db_ = Connect(*session_, "SQLITE", {"DATABASE NAME=" + folderPath_ + "base.sqlite"});
      break;
    case Flavour::Postgres: {
      postgresDatabase_ = UniqueDatabaseName();
      {
        auto server = Connect(*session_, "POSTGRESQL", PostgresParams());
        server->connection().Execute("CREATE DATABASE " + postgresDatabase_, {});
      }
      db_ = Connect(*session_, "POSTGRESQL", WithDatabaseName(PostgresParams(), postgresDatabase_));
      break;
    }
  }
}

LiveBase::~LiveBase() {
  // PostgreSQL refuses to drop a database that is still in use, so the test's own connection is
  // closed first.
  db_.reset();
  if (postgresDatabase_.empty()) return;
  try {
    auto server = Connect(*session_, "POSTGRESQL", PostgresParams());
    server->connection().Execute("DROP DATABASE IF EXISTS " + postgresDatabase_, {});
  } catch (const std::exception&) {
    // The throwaway server goes with its databases at the end of the run.
  }
}

void LiveBaseTest::SetUp() {
  if (GetParam() == Flavour::Postgres && !PostgresAvailable()) {
    if (EnvironmentValue("CI") == "true") {
      FAIL() << "QNIMPORT_TEST_PG is not set: start the test server (scripts/pg-test-server.sh)";
    }
    GTEST_SKIP() << "QNIMPORT_TEST_PG is not set";
  }
  base_ = std::make_unique<LiveBase>(GetParam());
}

}  // namespace database_testing
