// The schema and its initial rows, created through the engine on real bases.
#include <gtest/gtest.h>

#include "database/destination_schema.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "tests/support/base_test.h"
#include "tools/base/base_content.h"
#include "tools/base/destination_base.h"

namespace {

using testing_support::Flavour;

// Gives the first column of the first row as an integer. A kind other than Integer is read as
// floating and cut to a whole number, so the query has to yield a number.
int64_t Single(engine::Connection& connection, const std::string& sql, const engine::ParamList& params) {
  std::unique_ptr<engine::Cursor> cursor = connection.OpenQuery(sql, params, false);
  std::vector<engine::Value> row;
  EXPECT_TRUE(cursor->First()) << sql;
  cursor->Read(row);
  return row.at(0).kind() == engine::Value::Kind::Integer ? row[0].integer()
                                                           : static_cast<int64_t>(row[0].floating());
}

class DestinationBaseTest : public testing_support::BaseTest {};

TEST_P(DestinationBaseTest, TablesAndInitialRowsCreateAndReadBack) {
  base::CreateDestinationBase(connection());

  for (const engine::TableSchema& table : database::DestinationTables()) {
    SCOPED_TRACE(table.name);
    std::vector<engine::FieldDef> fields = connection().TableFields(table.name);
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(fields.size(), table.fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_TRUE(platform::EqualsIgnoreAsciiCase(fields[i].name, table.fields[i].name)) << fields[i].name;
      EXPECT_EQ(fields[i].type, table.fields[i].type) << fields[i].name;
      // Sizes are compared for Alpha fields only; for the other types the name and the type are
      // enough.
      if (fields[i].type == engine::FieldType::Alpha) {
        EXPECT_EQ(fields[i].size, table.fields[i].size) << fields[i].name;
      }
    }
  }
  EXPECT_EQ(Single(connection(), "SELECT COUNT(*) FROM CPBANKS WHERE Medecins_ID = :user",
                   {{"user", engine::Value::Integer(1)}}),
            2);
  // The counter covers the whole table, not one user: user 1 has 2 accounts while CPBANKS stands
  // at 4.
  EXPECT_EQ(Single(connection(), "SELECT LAST_VALUE FROM ID_VALUES WHERE KEY_NAME = :key_name",
                   {{"key_name", engine::Value::Text("CPBANKS")}}),
            4);
  // ID_VALUES is the last entry of InitialContent, so back() gives the number of counter rows to
  // expect. A table added after it would make this compare against the wrong rows.
  EXPECT_EQ(Single(connection(), "SELECT COUNT(*) FROM ID_VALUES", {}),
            static_cast<int64_t>(base::InitialContent().back().rows.size()));
  if (GetParam() == Flavour::Paradox) {
    // The files by which the connection set-up knows a Paradox base.
    for (const std::string& marker : database::ParadoxMarkerTables())
      EXPECT_TRUE(platform::FindFileIgnoringCase(base_->Folder(), marker + ".db").has_value()) << marker;
  }
}

INSTANTIATE_TEST_SUITE_P(Flavours, DestinationBaseTest, QN_BASE_FLAVOURS);

}  // namespace
