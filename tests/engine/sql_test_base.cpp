/*
 * Gives a test its own database and opens it through an engine session. Create registers the alias
 * first, because the Database object connects through that name. On PostgreSQL, creating and
 * dropping the base each go over a short-lived connection to another database, since a server
 * cannot drop the one a session is using. The destructor runs the steps backwards.
 */
#include "tests/engine/sql_test_base.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "engine/sql/sql_driver.h"

namespace qntest {
namespace {

std::vector<std::string> WithDatabase(std::vector<std::string> params, const std::string& name) {
  params.push_back("DATABASE NAME=" + name);
  return params;
}

// The last dbname= word wins, so "host=h dbname=work" gives "work"; without one, "postgres" is
// used.
std::string PgServerDatabase() {
  const char* env = std::getenv("QNIMPORT_TEST_PG");
  std::istringstream words(env ? env : "");
  std::string word, database = "postgres";
  while (words >> word) {
    if (word.rfind("dbname=", 0) == 0) database = word.substr(7);
  }
  return database;
}

// Dereferences PgServerParams() unchecked, so QNIMPORT_TEST_PG must be set. Create tests that
// before its call, and the destructor calls only once pgDatabase_ has a name.
void OnPgServer(const std::string& statement) {
  engine::sql::SqlDriver driver(engine::sql::SqlFlavour::PostgreSql);
  auto admin = driver.Connect(WithDatabase(*PgServerParams(), PgServerDatabase()));
  admin->Execute(statement, {});
}

}  // namespace

std::string FlavourName(SqlFlavour flavour) {
  return flavour == SqlFlavour::Sqlite ? "SQLite" : "PostgreSQL";
}

// Leaves dbname out, because callers add the database they want through WithDatabase.
std::optional<std::vector<std::string>> PgServerParams() {
  const char* env = std::getenv("QNIMPORT_TEST_PG");
  if (env == nullptr || *env == '\0') return std::nullopt;
  std::vector<std::string> params;
  std::istringstream words(env);
  std::string word;
  while (words >> word) {
    const size_t eq = word.find('=');
    const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key == "host") params.push_back("HOST=" + value);
    if (key == "port") params.push_back("PORT=" + value);
    if (key == "user") params.push_back("USER NAME=" + value);
    if (key == "password") params.push_back("PASSWORD=" + value);
  }
  return params;
}

bool PgRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

std::unique_ptr<SqlTestBase> SqlTestBase::Create(SqlFlavour flavour) {
  std::unique_ptr<SqlTestBase> base(new SqlTestBase());
  base->session_ = engine::CreateStandardSession();
  if (flavour == SqlFlavour::Sqlite) {
    base->folder_ = std::make_unique<QTemporaryDir>();
    const std::string file = base->folder_->filePath("base.sqlite").toStdString();
    base->session_->AddAlias("TESTBASE", "SQLITE", {"DATABASE NAME=" + file});
  } else {
    auto server = PgServerParams();
    if (!server) return nullptr;
    // The process id keeps parallel test programs apart and the counter keeps bases of one program
    // apart: process 4120 makes qn_test_4120_1, then qn_test_4120_2.
    static std::atomic<int> counter{0};
    base->pgDatabase_ = "qn_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    // PostgreSQL accepts an encoding that differs from the template's only when copying template0.
    OnPgServer("CREATE DATABASE " + base->pgDatabase_ + " ENCODING 'UTF8' TEMPLATE template0");
    base->session_->AddAlias("TESTBASE", "POSTGRESQL", WithDatabase(*server, base->pgDatabase_));
  }
  base->database_ = std::make_unique<engine::Database>(*base->session_);
  base->database_->SetDatabaseName("TESTBASE");
  base->database_->Connect();
  return base;
}

SqlTestBase::~SqlTestBase() {
  // Must come first: members are destroyed in reverse order, so folder_ would otherwise go while
  // the SQLite file was still open. On PostgreSQL it also ends the test's own connection before
  // the drop.
  database_.reset();
  if (!pgDatabase_.empty()) {
    try {
      OnPgServer("DROP DATABASE IF EXISTS " + pgDatabase_ + " WITH (FORCE)");
    } catch (...) {
      // A database left behind goes with the test server.
    }
  }
}

}  // namespace qntest
