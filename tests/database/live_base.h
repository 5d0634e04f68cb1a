// An empty destination base of each flavour, connected through the engine:
// a Paradox folder, a SQLite file, or a database of its own on the
// PostgreSQL server named by QNIMPORT_TEST_PG (dropped at the end).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/database.h"
#include "engine/session.h"
#include "tests/platform/test_files.h"

namespace database_testing {

enum class Flavour { Paradox, Sqlite, Postgres };

std::string FlavourName(Flavour flavour);
inline void PrintTo(Flavour flavour, std::ostream* out) { *out << FlavourName(flavour); }

// The engine parameters ("HOST=...", "DATABASE NAME=...") of the server in
// QNIMPORT_TEST_PG, or nothing when the variable is unset.
std::vector<std::string> PostgresParams();

// Whether QNIMPORT_TEST_PG names a server.
bool PostgresAvailable();

class LiveBase {
 public:
  explicit LiveBase(Flavour flavour);
  ~LiveBase();

  Flavour flavour() const { return flavour_; }
  engine::Session& session() { return *session_; }
  engine::Database& db() { return *db_; }
  const std::string& folder() const { return folderPath_; }

 private:
  Flavour flavour_;
  testing_files::TempFolder folder_;
  std::string folderPath_;
  std::string postgresDatabase_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<engine::Database> db_;
};

// A parameterised fixture over the three flavours; PostgreSQL cases skip
// (or fail under CI=true) without a server.
class LiveBaseTest : public testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override;
  engine::Database& db() { return base_->db(); }
  engine::Connection& connection() { return base_->db().connection(); }

  std::unique_ptr<LiveBase> base_;
};

#define QN_ALL_FLAVOURS                                                                     \
  testing::Values(database_testing::Flavour::Paradox, database_testing::Flavour::Sqlite,   \
                  database_testing::Flavour::Postgres),                                     \
      [](const testing::TestParamInfo<database_testing::Flavour>& info) {                    \
        return database_testing::FlavourName(info.param);                                    \
      }

}  // namespace database_testing
