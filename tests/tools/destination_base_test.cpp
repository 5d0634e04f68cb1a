// The schema and its initial rows, created through the engine on real bases.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/destination_schema.h"
#include "engine/paradox/driver/paradox_driver.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "tests/engine/sql_test_base.h"
#include "tools/base/base_content.h"
#include "tools/base/destination_base.h"

namespace {

enum class Flavour { Paradox, Sqlite, PostgreSql };

int64_t Single(engine::Connection& connection, const std::string& sql, const engine::ParamList& params) {
  std::unique_ptr<engine::Cursor> cursor = connection.OpenQuery(sql, params, false);
  std::vector<engine::Value> row;
  EXPECT_TRUE(cursor->First()) << sql;
  cursor->Read(row);
  return row.at(0).kind() == engine::Value::Kind::Integer ? row[0].integer()
                                                           : static_cast<int64_t>(row[0].floating());
}

class DestinationBaseTest : public ::testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    if (GetParam() == Flavour::Paradox) {
      paradox_ = engine::paradox::ParadoxDriver().Connect({"PATH=" + Folder()});
    } else {
      QN_OPEN_SQL_TEST_BASE(sql_, GetParam() == Flavour::Sqlite ? qntest::SqlFlavour::Sqlite
                                                                : qntest::SqlFlavour::PostgreSql);
    }
  }
  engine::Connection& connection() { return paradox_ ? *paradox_ : sql_->connection(); }
  std::string Folder() const { return folder_.path().toStdString() + "/"; }

  QTemporaryDir folder_;
  std::unique_ptr<engine::Connection> paradox_;
  std::unique_ptr<qntest::SqlTestBase> sql_;
};

TEST_P(DestinationBaseTest, TablesAndInitialRowsCreateAndReadBack) {
  base::CreateDestinationBase(connection());

  for (const engine::TableSchema& table : database::DestinationTables()) {
    SCOPED_TRACE(table.name);
    std::vector<engine::FieldDef> fields = connection().TableFields(table.name);
    ASSERT_EQ(fields.size(), table.fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_TRUE(platform::EqualsIgnoreAsciiCase(fields[i].name, table.fields[i].name)) << fields[i].name;
      EXPECT_EQ(fields[i].type, table.fields[i].type) << fields[i].name;
      if (fields[i].type == engine::FieldType::Alpha) {
        EXPECT_EQ(fields[i].size, table.fields[i].size) << fields[i].name;
      }
    }
  }
  EXPECT_EQ(Single(connection(), "SELECT COUNT(*) FROM CPBANKS WHERE Medecins_ID = :user",
                   {{"user", engine::Value::Integer(1)}}),
            2);
  EXPECT_EQ(Single(connection(), "SELECT LAST_VALUE FROM ID_VALUES WHERE KEY_NAME = :key_name",
                   {{"key_name", engine::Value::Text("CPBANKS")}}),
            4);
  EXPECT_EQ(Single(connection(), "SELECT COUNT(*) FROM ID_VALUES", {}),
            static_cast<int64_t>(base::InitialContent().back().rows.size()));
  if (GetParam() == Flavour::Paradox) {
    // The files by which the connection set-up knows a Paradox base.
    for (const std::string& marker : database::ParadoxMarkerTables())
      EXPECT_TRUE(platform::FindFileIgnoringCase(Folder(), marker + ".db").has_value()) << marker;
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, DestinationBaseTest,
                         ::testing::Values(Flavour::Paradox, Flavour::Sqlite, Flavour::PostgreSql),
                         [](const auto& info) {
                           return info.param == Flavour::Paradox  ? std::string("Paradox")
                                  : info.param == Flavour::Sqlite ? std::string("SQLite")
                                                                  : std::string("PostgreSQL");
                         });

}  // namespace
