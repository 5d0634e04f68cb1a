// What keeps a SQL base safe from a second import and from a server that
// stops answering: the base held by one connection at a time, the waits that
// end in an error naming the server, the password masked in messages.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QSqlDatabase>

#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/sql/sql_driver.h"
#include "engine/sql/sql_session.h"
#include "tests/support/base_test.h"

namespace engine {
namespace {

using testing_support::Flavour;

TEST(MaskedWholeTest, OnlyThePasswordStandingAsAWholeIsMasked) {
  struct Case {
    const char* text;
    const char* secret;
    const char* masked;
  };
  for (const Case& c : {
           Case{"la base n'exist pas", "x", "la base n'exist pas"},
           Case{"password x refused", "x", "password **** refused"},
           Case{"PWD=x;UID=sa", "x", "PWD=****;UID=sa"},
           Case{"secret 'Secr3t' is wrong for Secr3ts", "Secr3t", "secret '****' is wrong for Secr3ts"},
           Case{"x at both ends x", "x", "**** at both ends ****"},
           Case{"a!b and z!bz", "!b", "a**** and z!bz"},
           Case{"nothing to hide", "", "nothing to hide"},
       }) {
    EXPECT_EQ(sql::MaskedWhole(c.text, c.secret), c.masked) << c.text;
  }
}

class SqlBaseSafetyTest : public testing_support::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    base_->CreateTable({"T", {{"ID", FieldType::Long}}, 1, {}});
  }

  std::unique_ptr<Database> SecondConnection() {
    auto db = std::make_unique<Database>(base_->session());
    db->SetDatabaseName(base_->Alias());
    db->Connect();
    return db;
  }

};

TEST_P(SqlBaseSafetyTest, TheBaseIsHeldByOneConnectionAtATimeThroughItsTransactions) {
  std::unique_ptr<Database> other = SecondConnection();
  ASSERT_TRUE(base_->Direct().TryHoldBase());
  EXPECT_TRUE(base_->Direct().TryHoldBase());  // its holder may ask again
  EXPECT_FALSE(other->connection().TryHoldBase());

  // Writes grouped in transactions, one of them refused and rolled back,
  // leave the lock where it was.
  base_->Direct().Execute("INSERT INTO T (ID) VALUES (1)", {});
  EXPECT_THROW(base_->Direct().Execute("INSERT INTO T (ID) VALUES (1)", {}), EngineError);
  base_->Direct().Flush();
  EXPECT_FALSE(other->connection().TryHoldBase());

  base_->Direct().ReleaseBase();
  EXPECT_TRUE(other->connection().TryHoldBase());
  EXPECT_FALSE(base_->Direct().TryHoldBase());

  // Gone with its connection, as when the process dies. The server lets
  // the lock go when the connection's server process has ended, a moment
  // after the client hung up.
  other->Disconnect();
  bool held = false;
  for (int attempt = 0; attempt < 100 && !held; ++attempt) {
    held = base_->Direct().TryHoldBase();
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(held);
}

TEST_P(SqlBaseSafetyTest, AWaitThatRunsOutEndsInATimeoutNamingTheServer) {
  std::string statement;
  if (GetParam() == Flavour::Postgres) {
    // The bound itself is minutes; the same error with a short one.
    base_->Direct().Execute("SET statement_timeout = 50", {});
    statement = "SELECT pg_sleep(2)";
  } else {
    // Another connection writing keeps the base locked past the busy timeout.
    std::unique_ptr<Database> other = SecondConnection();
    other->connection().Execute("BEGIN EXCLUSIVE", {});
    try {
      base_->Direct().Execute("INSERT INTO T (ID) VALUES (2)", {});
      ADD_FAILURE() << "the write went through a locked base";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), EngineErrorCode::Timeout) << error.what();
      EXPECT_NE(std::string(error.what()).find("fichier "), std::string::npos) << error.what();
    }
    return;
  }
  try {
    Query query;
    query.SetDatabase(&base_->Database());
    query.SetSql(statement);
    query.Open();
    ADD_FAILURE() << "the statement outlived its timeout";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code(), EngineErrorCode::Timeout) << error.what();
    EXPECT_NE(std::string(error.what()).find("serveur "), std::string::npos) << error.what();
  }
}

TEST(SqlPasswordTest, OnceConnectedThePasswordIsLeftInNoConnectionSetting) {
  QN_SKIP_WITHOUT_SERVER(Flavour::Postgres);
  std::vector<std::string> params = testing_support::PostgresServerParams();
  std::erase_if(params, [](const std::string& p) {
    return p.rfind("PASSWORD=", 0) == 0 || p.rfind("DATABASE NAME=", 0) == 0;
  });
  params.push_back("DATABASE NAME=postgres");
  params.push_back("PASSWORD=Secr3t-Mot");  // the test server trusts its user: never checked
  sql::SqlDriver driver(sql::SqlFlavour::PostgreSql);
  std::unique_ptr<Connection> connection = driver.Connect(params);
  for (const QString& name : QSqlDatabase::connectionNames()) {
    const QSqlDatabase db = QSqlDatabase::database(name, false);
    EXPECT_FALSE(db.password().contains(QStringLiteral("Secr3t"))) << name.toStdString();
    EXPECT_FALSE(db.databaseName().contains(QStringLiteral("Secr3t"))) << name.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, SqlBaseSafetyTest,
                         QN_SQL_FLAVOURS);

}  // namespace
}  // namespace engine
