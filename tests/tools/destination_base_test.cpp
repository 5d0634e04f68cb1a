// The schema and its initial rows, created through the engine on real SQL
// bases: creating a base is a loop over the tables, then over the rows.
#include <gtest/gtest.h>

#include "platform/ansi_text.h"
#include "tests/engine/sql_test_base.h"
#include "tools/base/base_content.h"
#include "tools/base/destination_schema.h"

namespace {

using qntest::SqlFlavour;

void CreateBase(engine::Connection& connection) {
  for (const engine::TableSchema& table : base::DestinationTables()) connection.CreateTable(table);
  for (const base::TableRows& content : base::InitialContent()) {
    std::unique_ptr<engine::Cursor> cursor = connection.OpenTable(content.table, "");
    const std::vector<engine::FieldDef>& fields = cursor->Fields();
    for (const auto& values : content.rows) {
      std::vector<engine::Value> row(fields.size());
      for (size_t i = 0; i < content.fields.size(); ++i) {
        size_t at = 0;
        while (at < fields.size() && !platform::EqualsIgnoreAsciiCase(fields[at].name, content.fields[i])) ++at;
        ASSERT_LT(at, fields.size()) << content.table << "." << content.fields[i];
        row[at] = values[i];
      }
      cursor->Insert(row);
    }
  }
}

int64_t Single(engine::Connection& connection, const std::string& sql, const engine::ParamList& params) {
  std::unique_ptr<engine::Cursor> cursor = connection.OpenQuery(sql, params, false);
  std::vector<engine::Value> row;
  EXPECT_TRUE(cursor->First()) << sql;
  cursor->Read(row);
  return row.at(0).kind() == engine::Value::Kind::Integer ? row[0].integer()
                                                           : static_cast<int64_t>(row[0].floating());
}

class DestinationBaseTest : public ::testing::TestWithParam<SqlFlavour> {
 protected:
  void SetUp() override { QN_OPEN_SQL_TEST_BASE(base_, GetParam()); }
  std::unique_ptr<qntest::SqlTestBase> base_;
};

TEST_P(DestinationBaseTest, TablesAndInitialRowsCreateAndReadBack) {
  engine::Connection& connection = base_->connection();
  ASSERT_NO_FATAL_FAILURE(CreateBase(connection));

  for (const engine::TableSchema& table : base::DestinationTables()) {
    SCOPED_TRACE(table.name);
    std::vector<engine::FieldDef> fields = connection.TableFields(table.name);
    ASSERT_EQ(fields.size(), table.fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_TRUE(platform::EqualsIgnoreAsciiCase(fields[i].name, table.fields[i].name)) << fields[i].name;
      EXPECT_EQ(fields[i].type, table.fields[i].type) << fields[i].name;
      if (fields[i].type == engine::FieldType::Alpha) {
        EXPECT_EQ(fields[i].size, table.fields[i].size) << fields[i].name;
      }
    }
  }
  EXPECT_EQ(Single(connection, "SELECT COUNT(*) FROM CPBANKS WHERE Medecins_ID = :user",
                   {{"user", engine::Value::Integer(1)}}),
            2);
  EXPECT_EQ(Single(connection, "SELECT LAST_VALUE FROM ID_VALUES WHERE KEY_NAME = :key_name",
                   {{"key_name", engine::Value::Text("CPBANKS")}}),
            4);
  EXPECT_EQ(Single(connection, "SELECT COUNT(*) FROM ID_VALUES", {}),
            static_cast<int64_t>(base::InitialContent().back().rows.size()));
}

INSTANTIATE_TEST_SUITE_P(Flavours, DestinationBaseTest,
                         ::testing::Values(SqlFlavour::Sqlite, SqlFlavour::PostgreSql),
                         [](const auto& info) { return qntest::FlavourName(info.param); });

}  // namespace
