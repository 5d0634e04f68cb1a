// The write queue's rules, one case each, on a real SQLite base: what it
// takes (and the rows it says the write changes), what it leaves to be run
// at once so that the server tells its own refusal. SQLite stores any value
// in any column, so only the key and NOT NULL can refuse a row there.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/sql_dialect.h"
#include "engine/sql/sql_session.h"

namespace engine::sql {
namespace {

struct Case {
  const char* what;
  const char* sql;
  std::vector<QVariant> binds;
  bool taken;
  int64_t changed;  // when taken
};

class WriteQueueRules : public testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<SqlSession>(
        MakeSqliteDialect(), std::vector<std::string>{"DATABASE NAME=" + dir_.filePath("rules.db").toStdString()});
    session_->Execute("CREATE TABLE T (ID INTEGER PRIMARY KEY, NOM VARCHAR(5) NOT NULL, NOTE VARCHAR(5))", {});
    session_->Execute("CREATE TABLE WATCHED (ID INTEGER PRIMARY KEY, NOM VARCHAR(5))", {});
    session_->Execute("CREATE TRIGGER watch BEFORE INSERT ON WATCHED BEGIN SELECT 1; END", {});
    session_->Execute("INSERT INTO T (ID, NOM) VALUES (?, ?)", {1, QStringLiteral("in")});
    session_->Flush();
  }

  QTemporaryDir dir_;
  std::unique_ptr<SqlSession> session_;
};

TEST_F(WriteQueueRules, EachWriteIsTakenOnlyWhenTheServerIsSureToAcceptIt) {
  const QVariant null;
  const Case cases[] = {
      {"an insert of a new key", "INSERT INTO T (ID, NOM, NOTE) VALUES (?, ?, ?)", {2, "a", "b"}, true, 1},
      {"the same key again, kept", "INSERT INTO T (ID, NOM, NOTE) VALUES (?, ?, ?)", {2, "c", "d"}, false, 0},
      {"a key the table holds", "INSERT INTO T (ID, NOM, NOTE) VALUES (?, ?, ?)", {1, "c", "d"}, false, 0},
      {"no key", "INSERT INTO T (ID, NOM, NOTE) VALUES (?, ?, ?)", {null, "c", "d"}, false, 0},
      {"NULL where the column refuses it", "INSERT INTO T (ID, NOM, NOTE) VALUES (?, ?, ?)", {3, null, "d"}, false, 0},
      {"a NOT NULL column left out", "INSERT INTO T (ID, NOTE) VALUES (?, ?)", {4, "d"}, false, 0},
      {"a nullable column left out", "INSERT INTO T (ID, NOM) VALUES (?, ?)", {5, "e"}, true, 1},
      {"an update by a key kept", "UPDATE T SET NOTE = ? WHERE ID = ?", {"x", 2}, true, 1},
      {"an update by a key the table holds", "UPDATE T SET NOTE = ? WHERE ID = ?", {"x", 1}, true, 1},
      {"an update by a key nowhere", "UPDATE T SET NOTE = ? WHERE ID = ?", {"x", 99}, true, 0},
      {"a table with a trigger", "INSERT INTO WATCHED (ID, NOM) VALUES (?, ?)", {1, "w"}, false, 0},
      {"a delete", "DELETE FROM T WHERE ID = ?", {5}, false, 0},
      {"an insert of rows read", "INSERT INTO T (ID, NOM) SELECT ID + 10, NOM FROM T", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t changed = -1;
    const bool taken = session_->TryQueue(c.sql, c.binds, changed);
    EXPECT_EQ(taken, c.taken);
    if (taken) {
      EXPECT_EQ(changed, c.changed);
    }
  }
  // What was taken reaches the base as written.
  session_->Flush();
  const RowSet rows = session_->Select("SELECT ID, NOM, NOTE FROM T ORDER BY ID", {});
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[0][2].text(), "x");
  EXPECT_EQ(rows.rows[1][1].text(), "a");
  EXPECT_EQ(rows.rows[1][2].text(), "x");
  EXPECT_TRUE(rows.rows[2][2].IsNull());
}

}  // namespace
}  // namespace engine::sql
