// A fixture over the flavours of base: each test gets an empty base of its
// flavour with an engine session of its own, connected when first used.
// PostgreSQL cases skip without a test server, and fail under CI=true.
//
//   class MyTest : public testing_support::BaseTest {};
//   TEST_P(MyTest, Case) { connection().CreateTable(schema); ... }
//   INSTANTIATE_TEST_SUITE_P(Flavours, MyTest, QN_BASE_FLAVOURS);   // or QN_SQL_FLAVOURS
//
// A fixture of its own that overrides SetUp calls BaseTest::SetUp() first and
// returns when IsSkipped() or HasFatalFailure().
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/flavour.h"
#include "tests/support/postgres_server.h"
#include "tests/support/test_base.h"

namespace testing_support {

class BaseTest : public testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    QN_SKIP_WITHOUT_SERVER(GetParam());
    base_ = std::make_unique<TestBase>(GetParam());
  }

  TestBase& base() { return *base_; }
  engine::Session& session() { return base_->session(); }
  engine::Database& db() { return base_->Database(); }
  engine::Connection& connection() { return base_->Direct(); }

  std::unique_ptr<TestBase> base_;
};

}  // namespace testing_support
