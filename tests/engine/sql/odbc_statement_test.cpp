// Statements of the MSSQL flavour through the ODBC interface itself,
// against the stand-in SQL Server (tests/support/tds_stand_in.h): what the
// server receives for one statement run with values of each kind in turn,
// and reads that give what the same read through QtSql gives.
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

// The rows of a cursor, with its fields as name, type and size.
struct ReadRows {
  std::vector<std::string> fields;
  std::vector<std::vector<Value>> rows;
};
ReadRows AllRows(Cursor& cursor) {
  ReadRows read;
  for (const FieldDef& f : cursor.Fields()) {
    read.fields.push_back(f.name + "/" + std::to_string(static_cast<int>(f.type)) + "/" + std::to_string(f.size));
  }
  for (bool on = cursor.First(); on; on = cursor.Next()) {
    read.rows.emplace_back();
    cursor.Read(read.rows.back());
  }
  return read;
}

// A read with values goes through the ODBC interface (prepared once, run
// again through its handle, its text declared at a fixed size) and gives
// the fields and values that the same rows read through QtSql give:
// integers, NULLs, an empty text, accents; and a text longer than a piece
// of the driver's buffer whole, where QtSql gives NULL. The stand-in
// answers every text column as NVARCHAR(4000) and ignores a condition
// that is no "= ?".
TEST(OdbcStatementTest, AReadWithValuesGivesWhatQtSqlGives) {
  TdsStandIn server;
  if (!server.Started()) return;
  SqlDriver driver(SqlFlavour::MsSql);
  std::unique_ptr<Connection> connection =
      driver.Connect({"SERVER NAME=" + server.ServerName(), "DATABASE NAME=cabinet", "USER NAME=u", "PASSWORD=p"});
  connection->Execute(
      "CREATE TABLE NOTES (ID INT, KIND VARCHAR(1), COUNTER BIGINT, NAME VARCHAR(40), MEMO "
      "VARCHAR(MAX), PRIMARY KEY (ID))",
      {});
  std::string longMemo;
  for (int i = 0; i < 800; ++i) longMemo += platform::Ansi("Noël ");
  const std::vector<std::vector<Value>> rows = {
      {Value::Integer(1), Value::Text("a"), Value::Integer(5000000000), Value::Text(platform::Ansi("Zoé BŒUF")),
       Value::Text(longMemo)},
      {Value::Integer(2), Value::Text("a"), Value(), Value::Text(""), Value()},
      {Value::Integer(-3), Value::Text("a"), Value::Integer(0), Value::Text(platform::Ansi("Loïc")),
       Value::Text("court")}};
  for (const std::vector<Value>& row : rows) {
    connection->Execute("INSERT INTO NOTES (ID, KIND, COUNTER, NAME, MEMO) VALUES (:id, :kind, :c, :n, :m)",
                        {{"id", row[0]}, {"kind", row[1]}, {"c", row[2]}, {"n", row[3]}, {"m", row[4]}});
  }
  const ParamList kindA = {{"kind", Value::Text("a")}};
  const std::string withValue = "SELECT * FROM NOTES WHERE KIND = :kind ORDER BY ID";
  const struct {
    const char* what;
    std::unique_ptr<Cursor> throughOdbc;
    std::unique_ptr<Cursor> throughQtSql;
  } cases[] = {
      {"fields of the result", connection->OpenQuery(withValue, kindA, false),
       connection->OpenQuery("SELECT * FROM NOTES WHERE KIND = 'a' ORDER BY ID", {}, false)},
      {"fields of the table", connection->OpenQuery(withValue, kindA, true), connection->OpenTable("NOTES", "ID")},
  };
  // In the order of ID as the stand-in sorts it.
  const std::vector<std::vector<Value>> expected = {rows[2], rows[0], rows[1]};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadRows odbc = AllRows(*c.throughOdbc);
    ReadRows qtSql = AllRows(*c.throughQtSql);
    EXPECT_EQ(odbc.fields, qtSql.fields);
    EXPECT_EQ(odbc.rows, expected);
    // QtSql reads a text that the driver hands over in pieces as NULL.
    ASSERT_EQ(qtSql.rows.size(), expected.size());
    EXPECT_TRUE(qtSql.rows[1][4].IsNull());
    qtSql.rows[1][4] = Value::Text(longMemo);
    EXPECT_EQ(odbc.rows, qtSql.rows);
  }
  connection.reset();

  const std::vector<QJsonObject> requests =
      RequestsFor(server.Log(), QStringLiteral("SELECT * FROM NOTES WHERE KIND = @P1 ORDER BY ID"));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].value(QStringLiteral("proc")).toString(), QStringLiteral("sp_prepexec"));
  EXPECT_EQ(requests[0].value(QStringLiteral("decl")).toString(), QStringLiteral("@P1 VARCHAR(8000)"));
  EXPECT_EQ(requests[1].value(QStringLiteral("proc")).toString(), QStringLiteral("sp_execute"));
}

}  // namespace
}  // namespace engine::sql
