// Statements of the MSSQL flavour through the ODBC interface itself,
// against the stand-in SQL Server (tests/support/tds_stand_in.h): what the
// server receives for one statement run with values of each kind in turn,
// and reads that give what the same read through QtSql gives.
#include "engine/sql/odbc_statement.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "engine/sql/odbc_connection_string.h"
#include "engine/sql/sql_driver.h"
#include "platform/ansi_text.h"
#include "tests/support/environment_guard.h"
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
  // Each write its own statement, not grouped by the write queue.
  testing_support::EnvironmentGuard environment;
  environment.Set("QNIMPORT_ROW_AT_A_TIME", "1");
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

// The rows of a cursor.
std::vector<std::vector<Value>> AllRows(Cursor& cursor) {
  std::vector<std::vector<Value>> rows;
  for (bool on = cursor.First(); on; on = cursor.Next()) {
    rows.emplace_back();
    cursor.Read(rows.back());
  }
  return rows;
}

std::string LongAccentedMemo() {
  std::string memo;
  for (int i = 0; i < 800; ++i) memo += platform::Ansi("Noël ");
  return memo;
}

// The rows NOTES holds in the tests below, in the order of ID as the
// stand-in sorts it: integers, NULLs, an empty text, accents, and a text
// longer in UTF-8 than the piece of it the driver hands over at once (the
// stand-in answers every text column as NVARCHAR(4000)).
const std::vector<std::vector<Value>>& NotesRows() {
  static const std::vector<std::vector<Value>> rows = {
      {Value::Integer(-3), Value::Text("a"), Value::Integer(0), Value::Text(platform::Ansi("Loïc")),
       Value::Text("court")},
      {Value::Integer(1), Value::Text("a"), Value::Integer(5000000000), Value::Text(platform::Ansi("Zoé BŒUF")),
       Value::Text(LongAccentedMemo())},
      {Value::Integer(2), Value::Text("a"), Value(), Value::Text(""), Value()}};
  return rows;
}

std::unique_ptr<Connection> ConnectionWithNotes(const TdsStandIn& server) {
  SqlDriver driver(SqlFlavour::MsSql);
  std::unique_ptr<Connection> connection =
      driver.Connect({"SERVER NAME=" + server.ServerName(), "DATABASE NAME=cabinet", "USER NAME=u", "PASSWORD=p"});
  connection->Execute(
      "CREATE TABLE NOTES (ID INT, KIND VARCHAR(1), COUNTER BIGINT, NAME VARCHAR(40), MEMO "
      "VARCHAR(MAX), PRIMARY KEY (ID))",
      {});
  for (const std::vector<Value>& row : NotesRows()) {
    connection->Execute("INSERT INTO NOTES (ID, KIND, COUNTER, NAME, MEMO) VALUES (:id, :kind, :c, :n, :m)",
                        {{"id", row[0]}, {"kind", row[1]}, {"c", row[2]}, {"n", row[3]}, {"m", row[4]}});
  }
  connection->Flush();
  return connection;
}

// Every read of the flavour goes through the ODBC interface: a read with
// values prepared once, run again through its handle and its text
// declared at a fixed size; with or without values, live or not, the rows
// come back as written, the long text whole.
TEST(OdbcStatementTest, ReadsGiveTheRowsAsWrittenAndAReadWithValuesIsPreparedOnce) {
  TdsStandIn server;
  if (!server.Started()) return;
  std::unique_ptr<Connection> connection = ConnectionWithNotes(server);
  const ParamList kindA = {{"kind", Value::Text("a")}};
  const std::string withValue = "SELECT * FROM NOTES WHERE KIND = :kind ORDER BY ID";
  EXPECT_EQ(AllRows(*connection->OpenQuery(withValue, kindA, false)), NotesRows());
  EXPECT_EQ(AllRows(*connection->OpenQuery(withValue, kindA, true)), NotesRows());
  EXPECT_EQ(AllRows(*connection->OpenTable("NOTES", "ID")), NotesRows());
  connection.reset();

  const std::vector<QJsonObject> requests =
      RequestsFor(server.Log(), QStringLiteral("SELECT * FROM NOTES WHERE KIND = @P1 ORDER BY ID"));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].value(QStringLiteral("proc")).toString(), QStringLiteral("sp_prepexec"));
  EXPECT_EQ(requests[0].value(QStringLiteral("decl")).toString(), QStringLiteral("@P1 VARCHAR(8000)"));
  EXPECT_EQ(requests[1].value(QStringLiteral("proc")).toString(), QStringLiteral("sp_execute"));
}

// What a read through the ODBC interface hands the engine is what QtSql's
// QODBC hands it for the same rows: the columns' names, types, lengths and
// precisions, each value's type, NULL or not, and value; except the long
// text, which QtSql reads as NULL.
TEST(OdbcStatementTest, ARowReadsAsQtSqlReadsIt) {
  TdsStandIn server;
  if (!server.Started()) return;
  const std::unique_ptr<Connection> notes = ConnectionWithNotes(server);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("odbc-rows-test"));
  const OdbcConnectionString text = BuildOdbcConnectionString(
      {"SERVER NAME=" + server.ServerName(), "DATABASE NAME=cabinet", "USER NAME=u", "PASSWORD=p"});
  db.setDatabaseName(platform::AnsiToQString(text.text));
  ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
  {
    // QtSql's rows first: the connection runs one statement at a time.
    QSqlQuery qtSql(db);
    qtSql.setForwardOnly(true);
    ASSERT_TRUE(qtSql.exec(QStringLiteral("SELECT * FROM NOTES WHERE KIND = 'a' ORDER BY ID")));
    const QSqlRecord expected = qtSql.record();
    std::vector<std::vector<QVariant>> expectedRows;
    while (qtSql.next()) {
      expectedRows.emplace_back();
      for (int i = 0; i < expected.count(); ++i) expectedRows.back().push_back(qtSql.value(i));
    }
    qtSql.finish();

    QSqlError error;
    const std::unique_ptr<OdbcStatement> statement =
        OdbcStatement::Prepare(db, "SELECT * FROM NOTES WHERE KIND = ? ORDER BY ID", error);
    ASSERT_TRUE(statement);
    QSqlRecord columns;
    std::vector<std::vector<QVariant>> rows;
    ASSERT_TRUE(statement->Query(
        {QVariant(QStringLiteral("a"))}, columns, [&](std::vector<QVariant>& values) { rows.push_back(values); },
        error))
        << error.text().toStdString();

    ASSERT_EQ(columns.count(), expected.count());
    for (int i = 0; i < columns.count(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(columns.fieldName(i), expected.fieldName(i));
      EXPECT_EQ(columns.field(i).metaType(), expected.field(i).metaType());
      EXPECT_EQ(columns.field(i).length(), expected.field(i).length());
      EXPECT_EQ(columns.field(i).precision(), expected.field(i).precision());
    }
    ASSERT_EQ(rows.size(), NotesRows().size());
    ASSERT_EQ(expectedRows.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t i = 0; i < rows[r].size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << r << ", column " << i);
        const QVariant& mine = rows[r][i];
        const QVariant& theirs = expectedRows[r][i];
        if (r == 1 && i == 4) {
          EXPECT_TRUE(theirs.isNull());
          EXPECT_EQ(platform::QStringToAnsi(mine.toString()), LongAccentedMemo());
          continue;
        }
        EXPECT_EQ(mine.isNull(), theirs.isNull());
        EXPECT_EQ(mine.metaType(), theirs.metaType());
        EXPECT_EQ(mine, theirs);
      }
    }
  }
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("odbc-rows-test"));
}

}  // namespace
}  // namespace engine::sql
