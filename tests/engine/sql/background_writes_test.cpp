// Grouped writes run on a thread of their own: in order, one at a time,
// none after a refusal until the session has dealt with it; and on a real
// SQL base, a group refused after all goes again one row at a time and
// ends the run with the server's message for the row it refuses.
#include "engine/sql/background_write.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/database.h"
#include "engine/driver.h"
#include "engine/query.h"
#include "platform/errors.h"
#include "tests/support/flavour.h"
#include "tests/support/postgres_server.h"
#include "tests/support/test_base.h"

namespace engine::sql {
namespace {

// Takes every write but those named, slowly enough for writes to wait.
class ScriptedWriter : public GroupedWriter {
 public:
  explicit ScriptedWriter(std::set<std::string> refused) : refused_(std::move(refused)) {}

  bool Run(const std::string& sql, const std::vector<QVariant>& /*binds*/) override {
    if (++running_ > 1) overlapped_ = true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ran_.push_back(sql);
    --running_;
    return refused_.count(sql) == 0;
  }

  // Read once the writes are finished.
  const std::vector<std::string>& ran() const { return ran_; }
  bool overlapped() const { return overlapped_; }

 private:
  std::set<std::string> refused_;
  std::atomic<int> running_{0};
  std::atomic<bool> overlapped_{false};
  std::vector<std::string> ran_;
};

std::string Name(int i) { return "w" + std::to_string(i); }

RowGroup Group(int i, std::vector<QVariant> values = {}) {
  RowGroup group;
  group.sql = Name(i);
  group.values = std::move(values);
  return group;
}

TEST(BackgroundWrites, WritesRunInOrderOneAtATimeAndNoneAfterARefusal) {
  using Outcome = BackgroundWrites::Write::Outcome;
  ScriptedWriter writer({Name(3)});
  BackgroundWrites background(writer);
  // More than may wait at once: Start waits for the thread, until the refusal.
  for (int i = 1; i <= 40; ++i) background.Start(Group(i, {QVariant(i)}));
  std::vector<BackgroundWrites::Write> finished = background.Finish();

  ASSERT_EQ(finished.size(), 40u);
  for (int i = 1; i <= 40; ++i) {
    const BackgroundWrites::Write& write = finished[i - 1];
    EXPECT_EQ(write.group.sql, Name(i));
    ASSERT_EQ(write.group.values.size(), 1u);
    EXPECT_EQ(write.group.values[0].toInt(), i);
    EXPECT_EQ(write.outcome, i < 3 ? Outcome::Accepted : i == 3 ? Outcome::Refused : Outcome::NotRun) << i;
  }
  EXPECT_EQ(writer.ran(), (std::vector<std::string>{Name(1), Name(2), Name(3)}));

  // Once finished, writes run again; none overlapped another.
  for (int i = 41; i <= 60; ++i) background.Start(Group(i));
  finished = background.Finish();
  ASSERT_EQ(finished.size(), 20u);
  for (const BackgroundWrites::Write& write : finished) EXPECT_EQ(write.outcome, Outcome::Accepted);
  EXPECT_EQ(writer.ran().size(), 23u);
  EXPECT_FALSE(writer.overlapped());
  EXPECT_TRUE(background.Finish().empty());
}

TEST(BackgroundWrites, WritesThatRanAreTakenInOrderWithoutWaiting) {
  using Outcome = BackgroundWrites::Write::Outcome;
  ScriptedWriter writer({Name(25)});
  BackgroundWrites background(writer);
  std::vector<BackgroundWrites::Write> taken;
  for (int i = 1; i <= 30; ++i) {
    background.Start(Group(i));
    for (BackgroundWrites::Write& write : background.TakeFinished()) taken.push_back(std::move(write));
  }
  for (BackgroundWrites::Write& write : background.Finish()) taken.push_back(std::move(write));

  ASSERT_EQ(taken.size(), 30u);
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(taken[i - 1].group.sql, Name(i));
    EXPECT_EQ(taken[i - 1].outcome, i < 25 ? Outcome::Accepted : i == 25 ? Outcome::Refused : Outcome::NotRun) << i;
  }
}

TEST(BackgroundWrites, TheWritesStartedAreRunBeforeTheThreadEnds) {
  ScriptedWriter writer({});
  {
    BackgroundWrites background(writer);
    for (int i = 1; i <= 5; ++i) background.Start(Group(i));
  }
  EXPECT_EQ(writer.ran().size(), 5u);
}

// What another program adds behind the queue's back: a trigger that
// refuses the row numbered 590.
std::vector<std::string> RefusingTrigger(testing_support::Flavour flavour) {
  if (flavour == testing_support::Flavour::Sqlite) {
    return {"CREATE TRIGGER refuse BEFORE INSERT ON ROWS_T WHEN NEW.ROW_ID = 590 "
            "BEGIN SELECT RAISE(ABORT, 'ligne 590 refusee'); END"};
  }
  return {"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "IF NEW.row_id = 590 THEN RAISE EXCEPTION 'ligne 590 refusee'; END IF; RETURN NEW; END $$",
          "CREATE TRIGGER refuse BEFORE INSERT ON rows_t FOR EACH ROW EXECUTE FUNCTION refuse()"};
}

class RefusedGroup : public ::testing::TestWithParam<testing_support::Flavour> {};

// The server refuses a group that the queue was sure of: its rows go again
// one at a time, and the run ends with the server's message for the row it
// refuses, the rows before it written, those after it not.
TEST_P(RefusedGroup, EndsWithTheServersMessageAndKeepsTheGroupsBefore) {
  QN_SKIP_WITHOUT_SERVER(GetParam());
  testing_support::TestBase base(GetParam());
  base.CreateTable({"ROWS_T", {{"ROW_ID", FieldType::Long}, {"NOMBRE", FieldType::Long}}, 1, {}});
  Query insert;
  insert.SetDatabase(&base.Database());
  insert.SetSql("INSERT INTO ROWS_T (ROW_ID, NOMBRE) VALUES (:id, :nombre)");
  const auto write = [&](int id) {
    insert.ParamByName("id") = Value::Integer(id);
    insert.ParamByName("nombre") = Value::Integer(id);
    insert.ExecSql();
  };
  write(1);  // the queue reads the table's description: nothing refuses a new key
  base.Direct().Flush();
  {
    Database other(base.session());
    other.SetDatabaseName(base.Alias());
    other.Connect();
    for (const std::string& statement : RefusingTrigger(GetParam())) other.connection().Execute(statement, {});
  }

  // 500 rows a statement: rows 2 to 501 go at once, the rest when flushed in
  // statements of 64 (502 to 565), 32 (566 to 597, refused: 566 to 589 then
  // go one by one), 2 and 1 rows.
  for (int id = 2; id <= 600; ++id) write(id);
  try {
    base.Direct().Flush();
    FAIL() << "the refusal went unnoticed";
  } catch (const platform::Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("ligne 590 refusee"), std::string::npos) << message;
    EXPECT_NE(message.find("QNIMPORT_ROW_AT_A_TIME=1"), std::string::npos) << message;
  }
  EXPECT_EQ(base.RowCount("ROWS_T"), 589);
}

INSTANTIATE_TEST_SUITE_P(SqlBases, RefusedGroup, QN_WRITE_PATH_FLAVOURS);

// A table that this run fills and updates by other columns than its key
// gets statistics as it grows, without which PostgreSQL joins each group of
// updates by scanning the whole table.
TEST(StatisticsOnPostgres, ATableUpdatedByOtherColumnsThanItsKeyIsAnalyzedAsItGrows) {
  QN_SKIP_WITHOUT_SERVER(testing_support::Flavour::Postgres);
  testing_support::TestBase base(testing_support::Flavour::Postgres);
  base.CreateTable({"ROWS_T", {{"ROW_ID", FieldType::Long}, {"CODE", FieldType::Long}, {"NOTE", FieldType::Memo}},
                    1, {{"CODE"}}});
  Query write;
  write.SetDatabase(&base.Database());
  for (int id = 1; id <= 3000; ++id) {
    write.SetSql("INSERT INTO ROWS_T (ROW_ID, CODE, NOTE) VALUES (:id, :code, :note)");
    write.ParamByName("id") = Value::Integer(id);
    write.ParamByName("code") = Value::Integer(id);
    write.ParamByName("note") = Value::Text("");
    write.ExecSql();
    write.SetSql("UPDATE ROWS_T SET NOTE = :note WHERE CODE = :code");
    write.ParamByName("note") = Value::Text("vu");
    write.ParamByName("code") = Value::Integer(id);
    write.ExecSql();
  }
  base.Direct().Flush();
  Query statistics;
  statistics.SetDatabase(&base.Database());
  statistics.SetSql("SELECT reltuples FROM pg_class WHERE relname = 'rows_t'");
  statistics.Open();
  EXPECT_GE(statistics.FieldAt(0).AsFloat(), 1000.0);  // never analyzed: -1
  statistics.Close();
  EXPECT_EQ(base.RowCount("ROWS_T"), 3000);
}

}  // namespace
}  // namespace engine::sql
