// The write queue on SQL Server, against the stand-in server (which
// compares texts regardless of case, as the usual collations do): a key's
// rows are counted as the server compares texts, and a table is one table
// whatever name a statement gives it.
#include <gtest/gtest.h>

#include "engine/engine_error.h"
#include "engine/sql/sql_driver.h"
#include "tests/support/tds_stand_in.h"

namespace engine::sql {
namespace {

TEST(MsSqlWriteQueueTest, AKeysRowsCountAsTheCollationComparesUnderEveryNameOfItsTable) {
  testing_support::TdsStandIn server;
  if (!server.Started()) return;
  SqlDriver driver(SqlFlavour::MsSql);
  std::unique_ptr<Connection> connection =
      driver.Connect({"SERVER NAME=" + server.ServerName(), "DATABASE NAME=cabinet", "USER NAME=u", "PASSWORD=p"});
  connection->Execute("CREATE TABLE CODES (CODE VARCHAR(20), N INT, PRIMARY KEY (CODE))", {});
  const std::string insert = "INSERT INTO [CODES] (CODE, N) VALUES (:c, :n)";
  EXPECT_EQ(connection->Execute(insert, {{"c", Value::Text("abc")}, {"n", Value::Integer(1)}}), 1);
  // The same key but for case: refused by the server for this row alone.
  try {
    connection->Execute(insert, {{"c", Value::Text("ABC")}, {"n", Value::Integer(2)}});
    ADD_FAILURE() << "a key held but for case was taken";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code(), EngineErrorCode::KeyViolation) << error.what();
  }
  // Under another name of the table, by the key in another case: the row
  // written is the one changed, also while it waits in the queue.
  const std::string update = "UPDATE CODES SET N = :n WHERE CODE = :c";
  EXPECT_EQ(connection->Execute(update, {{"n", Value::Integer(3)}, {"c", Value::Text("Abc")}}), 1);
  EXPECT_EQ(connection->Execute(insert, {{"c", Value::Text("def")}, {"n", Value::Integer(4)}}), 1);
  EXPECT_EQ(connection->Execute(update, {{"n", Value::Integer(5)}, {"c", Value::Text("DEF")}}), 1);
  connection->Flush();
  std::unique_ptr<Cursor> cursor = connection->OpenQuery("SELECT CODE, N FROM CODES ORDER BY CODE", {}, false);
  std::vector<std::vector<Value>> rows;
  for (bool on = cursor->First(); on; on = cursor->Next()) {
    rows.emplace_back();
    cursor->Read(rows.back());
  }
  EXPECT_EQ(rows, (std::vector<std::vector<Value>>{{Value::Text("abc"), Value::Integer(3)},
                                                   {Value::Text("def"), Value::Integer(5)}}));
}

}  // namespace
}  // namespace engine::sql
