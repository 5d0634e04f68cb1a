// The flavours of destination base the tests run on, and the lists a
// parameterised test is instantiated over.
//
//   INSTANTIATE_TEST_SUITE_P(Bases, MyTest, QN_BASE_FLAVOURS);
//
// A fixture over flavours starts its SetUp with QN_SKIP_WITHOUT_SERVER
// (postgres_server.h): a PostgreSQL case skips without a test server, and
// fails under CI=true.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testing_support {

// PostgresOdbc: the PostgreSQL test server through QODBC and psqlODBC.
enum class Flavour { Paradox, Sqlite, Postgres, PostgresOdbc };

std::string FlavourName(Flavour flavour);
inline void PrintTo(Flavour flavour, std::ostream* out) { *out << FlavourName(flavour); }
inline bool IsSql(Flavour flavour) { return flavour != Flavour::Paradox; }
inline bool IsPostgres(Flavour flavour) { return flavour == Flavour::Postgres || flavour == Flavour::PostgresOdbc; }

// The name of a test's case: the flavour's name.
std::string FlavourTestName(const testing::TestParamInfo<Flavour>& info);

}  // namespace testing_support

// Paradox, SQLite and PostgreSQL: every kind of base the program writes.
#define QN_BASE_FLAVOURS                                                               \
  testing::Values(testing_support::Flavour::Paradox, testing_support::Flavour::Sqlite, \
                  testing_support::Flavour::Postgres),                                 \
      testing_support::FlavourTestName

// The SQL bases: SQLite and PostgreSQL.
#define QN_SQL_FLAVOURS                                                                  \
  testing::Values(testing_support::Flavour::Sqlite, testing_support::Flavour::Postgres), \
      testing_support::FlavourTestName

// The SQL bases a write path serves: SQLite, PostgreSQL through its own
// client and through ODBC.
#define QN_WRITE_PATH_FLAVOURS                                                          \
  testing::Values(testing_support::Flavour::Sqlite, testing_support::Flavour::Postgres, \
                  testing_support::Flavour::PostgresOdbc),                              \
      testing_support::FlavourTestName
