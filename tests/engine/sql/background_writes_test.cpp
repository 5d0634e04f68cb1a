// Grouped writes run on a thread of their own: in order, one at a time,
// none after a refusal until the session has dealt with it; and on a real
// SQLite base, a group refused after all ends the run with the server's
// message, the groups before it written, those after it not.
#include "engine/sql/background_write.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/query.h"
#include "platform/errors.h"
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

TEST(BackgroundWrites, WritesRunInOrderOneAtATimeAndNoneAfterARefusal) {
  using Outcome = BackgroundWrites::Write::Outcome;
  ScriptedWriter writer({Name(3)});
  BackgroundWrites background(writer);
  // More than may wait at once: Start waits for the thread, until the refusal.
  for (int i = 1; i <= 40; ++i) background.Start(Name(i), {QVariant(i)});
  std::vector<BackgroundWrites::Write> finished = background.Finish();

  ASSERT_EQ(finished.size(), 40u);
  for (int i = 1; i <= 40; ++i) {
    const BackgroundWrites::Write& write = finished[i - 1];
    EXPECT_EQ(write.sql, Name(i));
    ASSERT_EQ(write.binds.size(), 1u);
    EXPECT_EQ(write.binds[0].toInt(), i);
    EXPECT_EQ(write.outcome, i < 3 ? Outcome::Accepted : i == 3 ? Outcome::Refused : Outcome::NotRun) << i;
  }
  EXPECT_EQ(writer.ran(), (std::vector<std::string>{Name(1), Name(2), Name(3)}));

  // Once finished, writes run again; none overlapped another.
  for (int i = 41; i <= 60; ++i) background.Start(Name(i), {});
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
    background.Start(Name(i), {});
    for (BackgroundWrites::Write& write : background.TakeFinished()) taken.push_back(std::move(write));
  }
  for (BackgroundWrites::Write& write : background.Finish()) taken.push_back(std::move(write));

  ASSERT_EQ(taken.size(), 30u);
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(taken[i - 1].sql, Name(i));
    EXPECT_EQ(taken[i - 1].outcome, i < 25 ? Outcome::Accepted : i == 25 ? Outcome::Refused : Outcome::NotRun) << i;
  }
}

TEST(BackgroundWrites, TheWritesStartedAreRunBeforeTheThreadEnds) {
  ScriptedWriter writer({});
  {
    BackgroundWrites background(writer);
    for (int i = 1; i <= 5; ++i) background.Start(Name(i), {});
  }
  EXPECT_EQ(writer.ran().size(), 5u);
}

TEST(BackgroundWritesOnSqlite, AGroupRefusedAfterAllEndsWithTheServersMessage) {
  testing_support::TestBase base(testing_support::Flavour::Sqlite);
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

  Query file;
  file.SetDatabase(&base.Database());
  file.SetSql("SELECT file FROM pragma_database_list WHERE name = 'main'");
  file.Open();
  const QString path = QString::fromStdString(file.FieldAt(0).AsString());
  file.Close();
  {
    // Another program adds what the description missed.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
    other.setDatabaseName(path);
    ASSERT_TRUE(other.open());
    QSqlQuery trigger(other);
    ASSERT_TRUE(trigger.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ROWS_T WHEN NEW.ROW_ID = 590 "
                                            "BEGIN SELECT RAISE(ABORT, 'ligne 590 refusee'); END")))
        << trigger.lastError().text().toStdString();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("other-program"));

  // 500 rows a statement: rows 2 to 501 go at once, the rest when flushed in
  // statements of 64 (502 to 565), 32 (566 to 597, refused), 2 and 1 rows.
  for (int id = 2; id <= 600; ++id) write(id);
  try {
    base.Direct().Flush();
    FAIL() << "the refusal went unnoticed";
  } catch (const platform::Error& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("ligne 590 refusee"), std::string::npos) << message;
    EXPECT_NE(message.find("QNIMPORT_ROW_AT_A_TIME=1"), std::string::npos) << message;
  }
  EXPECT_EQ(base.RowCount("ROWS_T"), 565);
}

}  // namespace
}  // namespace engine::sql
