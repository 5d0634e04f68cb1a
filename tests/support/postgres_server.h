// The PostgreSQL test server that QNIMPORT_TEST_PG names
// ("host=127.0.0.1 port=5432 user=qnimport dbname=postgres", as
// scripts/pg-test-server.sh exports it): whether there is one, its engine
// parameters, and databases of a test's own on it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/flavour.h"

namespace testing_support {

// Whether QNIMPORT_TEST_PG names a server.
bool PostgresAvailable();
// Whether a missing server fails a test rather than skips it (CI=true).
bool PostgresRequired();

// The engine parameters of the server ("HOST=...", "PORT=...", "USER NAME=...",
// "PASSWORD=...", "DATABASE NAME=..." of its maintenance database, postgres
// unless dbname says otherwise); nothing without a server.
std::vector<std::string> PostgresServerParams();
// The same parameters naming the database `name` instead.
std::vector<std::string> PostgresDatabaseParams(const std::string& name);

// A new empty database on the server, under a name no other test uses, and
// its removal (connections still open on it are ended).
std::string CreatePostgresDatabase();
void DropPostgresDatabase(const std::string& name);

}  // namespace testing_support

// In the SetUp of a fixture: skips the test when `flavour` is a PostgreSQL
// flavour and no server is given, and fails it under CI=true.
#define QN_SKIP_WITHOUT_SERVER(flavour)                                                             \
  do {                                                                                              \
    if (testing_support::IsPostgres(flavour) && !testing_support::PostgresAvailable()) {            \
      if (testing_support::PostgresRequired())                                                      \
        FAIL() << "QNIMPORT_TEST_PG is not set: start the test server (scripts/pg-test-server.sh)"; \
      GTEST_SKIP() << "QNIMPORT_TEST_PG is not set";                                                \
    }                                                                                               \
  } while (0)
