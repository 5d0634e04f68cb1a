// A fresh, empty base of a SQL flavour for one test: a SQLite file in a
// temporary folder, or a new database on the PostgreSQL test server named by
// QNIMPORT_TEST_PG ("host=... port=... user=... dbname=..."). Its session
// knows it as the alias "TESTBASE"; the database is connected. The base is
// removed with the object.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/database.h"
#include "engine/field_def.h"
#include "engine/session.h"

namespace qntest {

enum class SqlFlavour { Sqlite, PostgreSql };

std::string FlavourName(SqlFlavour flavour);

// The "NAME=value" parameters of the PostgreSQL test server, or nothing when
// QNIMPORT_TEST_PG is not set.
std::optional<std::vector<std::string>> PgServerParams();

// Whether a missing PostgreSQL server must fail the test (on CI) rather than
// skip it.
bool PgRequired();

class SqlTestBase {
 public:
  // Nothing when the flavour has no server here.
  static std::unique_ptr<SqlTestBase> Create(SqlFlavour flavour);
  ~SqlTestBase();

  engine::Session& session() { return *session_; }
  engine::Database& database() { return *database_; }
  engine::Connection& connection() { return database_->connection(); }
  void CreateTable(const engine::TableSchema& schema) { connection().CreateTable(schema); }

 private:
  SqlTestBase() = default;

  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<engine::Database> database_;
  std::unique_ptr<QTemporaryDir> folder_;
  std::string pgDatabase_;
};

}  // namespace qntest

// In a fixture's SetUp: makes `base` or skips (fails on CI) the test.
#define QN_OPEN_SQL_TEST_BASE(base, flavour)                                          \
  do {                                                                               \
    base = qntest::SqlTestBase::Create(flavour);                                     \
    if (!base) {                                                                     \
      if (qntest::PgRequired()) FAIL() << "QNIMPORT_TEST_PG is not set on CI";       \
      GTEST_SKIP() << "no PostgreSQL test server (QNIMPORT_TEST_PG is not set)";      \
    }                                                                                \
  } while (0)
