// Writes of the MSSQL flavour through the ODBC interface itself, against
// the stand-in SQL Server (tests/support/tds_stand_in.h): what the server
// receives for one statement run with values of each kind in turn.
#include "engine/sql/odbc_statement.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include "engine/sql/sql_driver.h"
#include "platform/ansi_text.h"
#include "tests/support/tds_stand_in.h"

namespace engine::sql {
namespace {

using testing_support::TdsStandIn;

// The requests of the log whose statement is `sql`.
std::vector<QJsonObject> RequestsFor(const std::vector<QJsonObject>& log, const QString& sql) {
  std::vector<QJsonObject> requests;
  for (const QJsonObject& entry : log) {
    if (testing_support::LoggedSql(entry) == sql) requests.push_back(entry);
  }
  return requests;
}

// One statement run with a short text, a NULL, a text longer than any
// sized VARCHAR and a short one again: prepared once for the sized
// declaration and once for VARCHAR(MAX), which the short one keeps; every
// text intact, the NULL keeping the declaration, the rows changed counted.
TEST(OdbcStatementTest, AStatementKeepsItsDeclarationUntilATextNeedsMax) {
  TdsStandIn server;
  if (!server.Started()) return;
  SqlDriver driver(SqlFlavour::MsSql);
  std::unique_ptr<Connection> connection =
      driver.Connect({"SERVER NAME=" + server.ServerName(), "DATABASE NAME=cabinet", "USER NAME=u", "PASSWORD=p"});
  connection->Execute("CREATE TABLE NOTES (ID INT, MEMO VARCHAR(MAX), PRIMARY KEY (ID))", {});
  std::string longMemo;
  for (int i = 0; i < 3000; ++i) longMemo += platform::Ansi("Noël ");
  const std::vector<Value> memos = {Value::Text(platform::Ansi("Zoé")), Value(), Value::Text(longMemo),
                                    Value::Text("court")};
  for (size_t i = 0; i < memos.size(); ++i) {
    EXPECT_EQ(connection->Execute("INSERT INTO NOTES (ID, MEMO) VALUES (:id, :memo)",
                                  {{"id", Value::Integer(static_cast<int64_t>(i))}, {"memo", memos[i]}}),
              1);
  }
  EXPECT_EQ(connection->Execute("UPDATE NOTES SET MEMO = :memo WHERE ID = :id",
                                {{"memo", Value::Text("x")}, {"id", Value::Integer(99)}}),
            0);
  connection.reset();

  const std::vector<QJsonObject> requests =
      RequestsFor(server.Log(), QStringLiteral("INSERT INTO NOTES (ID, MEMO) VALUES (@P1, @P2)"));
  ASSERT_EQ(requests.size(), memos.size());
  const QStringList procs = {QStringLiteral("sp_prepexec"), QStringLiteral("sp_execute"), QStringLiteral("sp_prepexec"),
                             QStringLiteral("sp_execute")};
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].value(QStringLiteral("proc")).toString(), procs[static_cast<int>(i)]);
    const QJsonValue sent =
        requests[i].value(QStringLiteral("values")).toArray().at(1).toObject().value(QStringLiteral("value"));
    if (memos[i].IsNull()) {
      EXPECT_TRUE(sent.isNull());
    } else {
      EXPECT_EQ(platform::QStringToAnsi(sent.toString()), memos[i].text());
    }
  }
  EXPECT_EQ(requests[0].value(QStringLiteral("decl")).toString(), QStringLiteral("@P1 BIGINT,@P2 VARCHAR(8000)"));
  EXPECT_EQ(requests[2].value(QStringLiteral("decl")).toString(), QStringLiteral("@P1 BIGINT,@P2 VARCHAR(MAX)"));
}

}  // namespace
}  // namespace engine::sql
