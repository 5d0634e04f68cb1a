// PostgreSQL's grouped writer on a real server: rows it sends in a COPY are
// stored as QPSQL stores the same values bound to an INSERT (the road of a
// row written on its own), whatever COPY's text format must escape or could
// read otherwise; a refused COPY leaves the connection out of the COPY, its
// transaction to be rolled back.
#include "engine/sql/postgresql_grouped_writer.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <limits>
#include <string>
#include <vector>

#include "engine/sql/sql_dialect.h"
#include "tests/support/postgres_server.h"

namespace engine::sql {
namespace {

// Both tables are created from this one list, so a difference between their rows can come only
// from the road the values took. The primary key on ID is also what makes a repeated row fail.
constexpr const char* kColumns =
    "(ID INTEGER PRIMARY KEY, NOM VARCHAR(40), NOTE TEXT, NOMBRE BIGINT, "
    "POIDS DOUBLE PRECISION, URGENT BOOLEAN, NE_LE DATE)";
// Same order as the columns above and as the values of a row: the INSERT statements here name no
// columns and match by position.
const std::vector<std::string> kNames{"ID", "NOM", "NOTE", "NOMBRE", "POIDS", "URGENT", "NE_LE"};

// A row without its ID, which the test puts in front.
struct Case {
  const char* what;
  std::vector<QVariant> values;  // NOM to NE_LE
};

std::vector<Case> Cases() {
  // A QVariant built from a type alone is null yet keeps that type, so a NULL is handed over as a
  // text, a number or a boolean.
  const QVariant noText{QMetaType::fromType<QString>()};
  const QVariant noNumber{QMetaType::fromType<qlonglong>()};
  const QVariant noTruth{QMetaType::fromType<bool>()};
  const auto text = [](const char* utf8) { return QVariant(QString::fromUtf8(utf8)); };
  // The C++ literal "\\N" is two characters, a backslash and an N, which COPY's text format reads
  // as NULL unless the backslash is escaped. The last real, 0.1 + 0.2, is 0.30000000000000004 and
  // would come back as 0.3 if digits were dropped.
  return {
      {"backslash, tab, line feed, carriage return",
       {text("a\\b\tc\nd\re"), text("\\\t\n\r\\\\"), 1, 1.5, true, text("2024-02-29")}},
      {"the text \\N is no NULL", {text("\\N"), text("\\N\\."), -1, -2.25, false, text("1900-01-01")}},
      {"the end-of-data mark, alone on its line", {text("\\."), text("x\n\\.\ny"), 0, 0.0, true, noText}},
      {"empty texts are no NULL", {text(""), text(""), noNumber, noNumber, noTruth, noText}},
      {"NULLs", {noText, noText, noNumber, QVariant(QMetaType::fromType<double>()), noTruth, noText}},
      {"a negative zero, reals kept whole", {text("été"), text("Noël œ € ÿ"), 0, -0.0, false, noText}},
      {"large numbers", {text("é"), text(" "), std::numeric_limits<qlonglong>::min(), 1e20, true, noText}},
      {"a real of seventeen digits", {text("'quote'"), text("\"double\""), 7, 0.1 + 0.2, false, noText}},
  };
}

class PostgreSqlGroupedWriterTest : public testing::Test {
 protected:
  // A skip comes before base_ is set, and TearDown, which still runs, relies on that.
  void SetUp() override {
    QN_SKIP_WITHOUT_SERVER(testing_support::Flavour::Postgres);
    base_ = testing_support::CreatePostgresDatabase();
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "writer-test");
      MakePostgreSqlDialect()->Configure(db, testing_support::PostgresDatabaseParams(base_));
      ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    Run(std::string("CREATE TABLE COPIED ") + kColumns);
    Run(std::string("CREATE TABLE BOUND ") + kColumns);
  }

  void TearDown() override {
    if (base_.empty()) return;
    // The connection goes first: PostgreSQL refuses a plain drop of a database that still has a
    // session.
    QSqlDatabase::removeDatabase("writer-test");
    testing_support::DropPostgresDatabase(base_);
  }

  // The false keeps Qt from opening a closed connection as a side effect of the lookup.
  static QSqlDatabase Db() { return QSqlDatabase::database("writer-test", false); }

  static void Run(const std::string& sql) {
    QSqlQuery query(Db());
    ASSERT_TRUE(query.exec(QString::fromStdString(sql))) << query.lastError().text().toStdString();
  }

  // The whole row is compared as one text, where NULL and empty stay apart: two empty texts and
  // four NULLs give ("","",,,,), six NULLs give (,,,,,). It also shows the sign of a negative
  // zero, which comparing numbers would miss.
  static std::vector<std::string> Stored(const std::string& table) {
    QSqlQuery query(Db());
    EXPECT_TRUE(
        query.exec(QString::fromStdString("SELECT CAST(ROW(NOM, NOTE, NOMBRE, POIDS, URGENT, NE_LE) AS TEXT)"
                                          " FROM " +
                                          table + " ORDER BY ID")));
    std::vector<std::string> rows;
    while (query.next()) rows.push_back(query.value(0).toString().toStdString());
    return rows;
  }

  // Values lie flat, row after row: eight rows of seven columns make 56 values, and the row count
  // tells where they divide.
  static RowGroup Insert(const std::string& table, const std::vector<std::vector<QVariant>>& rows) {
    RowGroup group;
    group.kind = RowGroup::Kind::Insert;
    group.table = table;
    group.columns = kNames;
    group.rows = rows.size();
    for (const auto& row : rows) group.values.insert(group.values.end(), row.begin(), row.end());
    group.sql = "INSERT INTO " + table + " VALUES (?, ?, ?, ?, ?, ?, ?)";
    return group;
  }

  std::string base_;
};

TEST_F(PostgreSqlGroupedWriterTest, ACopyStoresWhatTheValuesBoundOneByOneStore) {
  std::vector<std::vector<QVariant>> rows;
  QSqlQuery bound(Db());
  ASSERT_TRUE(bound.prepare("INSERT INTO BOUND VALUES (?, ?, ?, ?, ?, ?, ?)"));
  int id = 0;
  for (const Case& c : Cases()) {
    // IDs run from 1 in the order of the cases, so the row at index i, read back by ID, belongs to
    // case i.
    std::vector<QVariant> row{++id};
    row.insert(row.end(), c.values.begin(), c.values.end());
    for (size_t i = 0; i < row.size(); ++i) bound.bindValue(static_cast<int>(i), row[i]);
    ASSERT_TRUE(bound.exec()) << c.what << ": " << bound.lastError().text().toStdString();
    rows.push_back(std::move(row));
  }

  const std::unique_ptr<GroupedWriter> writer = MakePostgreSqlGroupedWriter(Db());
  ASSERT_NE(writer, nullptr);
  // True: the COPY itself took them, not the statement it falls back on.
  ASSERT_TRUE(writer->Write(Insert("COPIED", rows)));

  const std::vector<std::string> copied = Stored("COPIED");
  const std::vector<std::string> expected = Stored("BOUND");
  ASSERT_EQ(copied.size(), expected.size());
  for (size_t i = 0; i < copied.size(); ++i) EXPECT_EQ(copied[i], expected[i]) << Cases()[i].what;
}

TEST_F(PostgreSqlGroupedWriterTest, ARefusedCopyLeavesTheConnectionReadyOnceRolledBack) {
  const std::unique_ptr<GroupedWriter> writer = MakePostgreSqlGroupedWriter(Db());
  ASSERT_NE(writer, nullptr);
  const std::vector<QVariant> row{1, QString("a"), QString("b"), 1, 1.0, true, QString("2000-01-01")};
  // The refused COPY aborts this transaction, and PostgreSQL takes no further statement on the
  // connection until the rollback.
  ASSERT_TRUE(Db().transaction());
  EXPECT_FALSE(writer->Write(Insert("COPIED", {row, row})));  // the same key twice
  ASSERT_TRUE(Db().rollback());
  // ID 1 is free again, since nothing of the refused COPY was kept.
  EXPECT_TRUE(writer->Write(Insert("COPIED", {row})));
  EXPECT_EQ(Stored("COPIED").size(), 1u);
}

}  // namespace
}  // namespace engine::sql
