// Rows that the write queue sends many per statement against the same rows
// written one statement each (QNIMPORT_ROW_AT_A_TIME=1), on a real base of
// each flavour: inserts that name different columns of one table, values
// of every type the import binds (nulls, empty and accented text, every
// character of Windows-1252, long text, big integers, reals, booleans,
// dates, date-times), and updates by key (a text of megabytes among
// them, which goes alone), read back alike; on SQLite, stored with the
// same storage classes.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <map>
#include <string>
#include <vector>

#include "engine/query.h"
#include "engine/value_conversion.h"
#include "platform/ansi_text.h"
#include "tests/support/flavour.h"
#include "tests/support/postgres_server.h"
#include "tests/support/test_base.h"

namespace engine {
namespace {

using platform::Ansi;
using testing_support::Flavour;

TableSchema Rows() {
  return {"ROWS_T",
          {{"ROW_ID", FieldType::Long},
           {"NOM", FieldType::Alpha, 40},
           {"NOTE", FieldType::Memo},
           {"NOMBRE", FieldType::Long},
           {"POIDS", FieldType::Number},
           {"URGENT", FieldType::Logical},
           {"NE_LE", FieldType::Date},
           {"VU_LE", FieldType::Timestamp}},
          1,
          {}};
}

// Each row sets only some fields: the others stay null, and each set of
// fields makes an insert of its own shape.
std::string HighBytes() {
  std::string bytes;
  for (int c = 0x80; c <= 0xFF; ++c) bytes.push_back(static_cast<char>(c));
  return bytes;
}

// Past the size that a group sends on a statement of its own.
std::string LargeText(char fill) { return std::string(size_t{3} << 19, fill) + Ansi(" é"); }

std::vector<std::map<std::string, Value>> RowsToWrite() {
  std::vector<std::map<std::string, Value>> rows;
  for (int id = 1; id <= 40; ++id) {
    std::map<std::string, Value> row{{"ROW_ID", Value::Integer(id)}};
    if (id % 2 == 0) row["NOM"] = Value::Text(id % 4 == 0 ? Ansi("Chloé Noël") : "");
    if (id % 3 == 0) row["NOTE"] = Value::Text(std::string(3000, 'n') + "\r\n" + Ansi("fin été"));
    if (id % 9 == 0) row["NOTE"] = Value::Text(HighBytes());
    if (id % 5 == 0) row["NOMBRE"] = Value::Integer(id % 10 == 0 ? 2147483647 : -id);
    if (id % 7 == 0) row["POIDS"] = Value::Float(id / 8.0);
    if (id % 3 == 1) row["URGENT"] = Value::Logical(id % 2 == 0);
    if (id % 4 == 1) row["NE_LE"] = Value::Date(QDate(1900 + id, id % 12 + 1, id % 28 + 1));
    if (id == 20) row["NOTE"] = Value::Text(LargeText('i'));
    if (id % 6 == 1) row["VU_LE"] = Value::DateTime(QDateTime(QDate(2020, 2, 29), QTime(id % 24, 5, 9, id % 3 ? 0 : 250)));
    rows.push_back(std::move(row));
  }
  return rows;
}

struct Written {
  std::vector<std::string> rows;     // as read back through the engine
  std::vector<std::string> classes;  // SQLite: each value's storage class and text
};

Written WriteAndRead(Flavour flavour, bool rowAtATime) {
  if (rowAtATime) qputenv("QNIMPORT_ROW_AT_A_TIME", "1");
  testing_support::TestBase base(flavour);
  base.Database();  // the connection reads the setting when it opens
  qunsetenv("QNIMPORT_ROW_AT_A_TIME");
  Written written;
  base.CreateTable(Rows());
  Query live;
  live.SetDatabase(&base.Database());
  live.SetSql("SELECT * FROM ROWS_T");
  live.SetRequestLive(true);
  live.Open();
  for (const auto& row : RowsToWrite()) {
    live.Append();
    for (const auto& [name, value] : row) live.FieldByName(name).SetValue(value);
    live.Post();
  }
  live.Close();
  // Updates by key, one of a large text between the others.
  Query update;
  update.SetDatabase(&base.Database());
  update.SetSql("UPDATE ROWS_T SET NOTE=:note, NOMBRE=:nombre WHERE ROW_ID=:id");
  for (int id = 3; id <= 40; id += 3) {
    update.ParamByName("note") = Value::Text(id == 21 ? LargeText('u') : "u" + std::to_string(id));
    update.ParamByName("nombre") = Value::Integer(100 + id);
    update.ParamByName("id") = Value::Integer(id);
    update.ExecSql();
  }
  base.Direct().Flush();

  Query read;
  read.SetDatabase(&base.Database());
  read.SetSql("SELECT * FROM ROWS_T ORDER BY ROW_ID");
  read.Open();
  for (read.First(); !read.Eof(); read.Next()) {
    std::string row;
    for (int i = 0; i < read.FieldCount(); ++i) {
      const Value& v = read.FieldAt(i).value();
      row += std::to_string(static_cast<int>(v.kind())) + ":" + ValueToText(v) + "|";
    }
    written.rows.push_back(row);
  }
  if (flavour == Flavour::Sqlite) {
    std::string columns;
    for (const FieldDef& f : Rows().fields) {
      columns += (columns.empty() ? "" : " || '|' || ") + ("typeof(" + f.name + ") || quote(" + f.name + ")");
    }
    read.SetSql("SELECT " + columns + " FROM ROWS_T ORDER BY ROW_ID");
    read.Open();
    for (read.First(); !read.Eof(); read.Next()) written.classes.push_back(read.FieldAt(0).AsString());
  }
  return written;
}

class GroupedWritesTest : public ::testing::TestWithParam<Flavour> {};

TEST_P(GroupedWritesTest, RowsSentManyPerStatementAreStoredAsRowsWrittenOneByOne) {
  QN_SKIP_WITHOUT_SERVER(GetParam());
  const Written grouped = WriteAndRead(GetParam(), false);
  const Written rowByRow = WriteAndRead(GetParam(), true);
  ASSERT_EQ(grouped.rows.size(), RowsToWrite().size());
  EXPECT_EQ(grouped.rows, rowByRow.rows);
  EXPECT_EQ(grouped.classes, rowByRow.classes);
}

INSTANTIATE_TEST_SUITE_P(Flavours, GroupedWritesTest, QN_WRITE_PATH_FLAVOURS);

}  // namespace
}  // namespace engine
