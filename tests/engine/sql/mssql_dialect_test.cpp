// What the MSSQL dialect binds: a date a DATETIME column cannot hold is
// refused before it reaches the server, naming it.
#include <gtest/gtest.h>

#include <QDateTime>

#include "engine/engine_error.h"
#include "engine/sql/sql_dialect.h"

namespace engine::sql {
namespace {

TEST(MsSqlDialectTest, ADateBeforeDatetimesFirstYearIsRefusedUnlessItGoesToADateColumn) {
  const std::unique_ptr<SqlDialect> dialect = MakeMsSqlDialect();
  const Value before = Value::Date(QDate(1752, 12, 31));
  try {
    dialect->Bind(before, std::nullopt);
    ADD_FAILURE() << "a date of 1752 was bound";
  } catch (const EngineError& error) {
    EXPECT_NE(std::string(error.what()).find("31/12/1752"), std::string::npos) << error.what();
  }
  EXPECT_THROW(dialect->Bind(Value::DateTime(QDateTime(QDate(1600, 5, 1), QTime(8, 0))), FieldType::Timestamp),
               EngineError);
  EXPECT_EQ(dialect->Bind(before, FieldType::Date).toDateTime().date(), QDate(1752, 12, 31));
  EXPECT_EQ(dialect->Bind(Value::Date(QDate(1753, 1, 1)), std::nullopt).toDateTime(),
            QDateTime(QDate(1753, 1, 1), QTime(0, 0)));
}

}  // namespace
}  // namespace engine::sql
