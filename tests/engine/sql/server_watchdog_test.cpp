// The client's own bound on a wait for PostgreSQL (QNIMPORT_SQL_STATEMENT_TIMEOUT,
// 1 s here), through libpq and through psqlODBC: a statement that runs past
// it is cancelled and the server's answer ends the wait; a backend that
// answers nothing, not even a cancel (stopped by SIGSTOP, its connection
// up), has its connection cut, after which every use fails at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>

#include "engine/engine_error.h"
#include "engine/sql/sql_driver.h"
#include "platform/ansi_text.h"
#include "tests/support/environment_guard.h"
#include "tests/support/postgres_server.h"

namespace engine::sql {
namespace {

using testing_support::Flavour;

struct StuckCase {
  const char* name;
  Flavour flavour;
  bool stopped;        // the backend stopped, or busy in a long statement
  const char* reason;  // what the message says was done
};
void PrintTo(const StuckCase& c, std::ostream* out) { *out << c.name; }

class ServerWatchdogTest : public testing::TestWithParam<StuckCase> {
 protected:
  void SetUp() override {
    QN_SKIP_WITHOUT_SERVER(GetParam().flavour);
    environment_.Set("QNIMPORT_SQL_STATEMENT_TIMEOUT", "1");
    std::vector<std::string> params = testing_support::PostgresServerParams();
    if (GetParam().flavour == Flavour::PostgresOdbc) params.push_back("ODBC DRIVER=PostgreSQL Unicode");
    connection_ = SqlDriver(SqlFlavour::PostgreSql).Connect(params);
  }
  void TearDown() override {
    if (backend_ > 0) ::kill(backend_, SIGCONT);
  }

  int Backend() {
    const std::unique_ptr<Cursor> rows = connection_->OpenQuery("SELECT pg_backend_pid()", {}, false);
    std::vector<Value> row;
    EXPECT_TRUE(rows->First());
    rows->Read(row);
    return static_cast<int>(row.at(0).integer());
  }

  // The message of the statement's failure; "" when it succeeded.
  std::string Failure(const std::string& sql) {
    try {
      connection_->Execute(sql, {});
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), EngineErrorCode::Timeout) << error.what();
      return error.what();
    }
    return "";
  }

  testing_support::EnvironmentGuard environment_;
  std::unique_ptr<Connection> connection_;
  int backend_ = 0;
};

TEST_P(ServerWatchdogTest, AWaitPastTheBoundEndsWithAMessageSayingWhatWasDone) {
  if (GetParam().stopped) {
    backend_ = Backend();
    ASSERT_EQ(::kill(backend_, SIGSTOP), 0);
  }
  const std::string message = Failure(GetParam().stopped ? "SELECT 1" : "SELECT pg_sleep(60)");
  EXPECT_NE(message.find(platform::Ansi(std::string("n'a pas répondu en 1 s : ") + GetParam().reason)),
            std::string::npos)
      << message;
  if (GetParam().stopped) {
    // Cut for good: the next statement fails without waiting again.
    EXPECT_EQ(Failure("SELECT 2"), message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerWatchdogTest,
    testing::Values(StuckCase{"NativeBusy", Flavour::Postgres, false, "l'instruction a été annulée. "},
                    StuckCase{"NativeStopped", Flavour::Postgres, true,
                              "l'instruction a été annulée, puis la connexion abandonnée"},
                    StuckCase{"OdbcBusy", Flavour::PostgresOdbc, false, "l'instruction a été annulée. "},
                    StuckCase{"OdbcStopped", Flavour::PostgresOdbc, true,
                              "l'instruction a été annulée, puis la connexion abandonnée"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::sql
