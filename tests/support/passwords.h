// Password sources for the SQL login of a test: one that answers nothing
// (as a run without a terminal), one that answers a known password and
// records whom it was asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/sql_login.h"

namespace testing_support {

class NoPassword : public database::PasswordSource {
 public:
  std::optional<std::string> SqlPassword(const std::string&) override { return std::nullopt; }
};

class FixedPasswordSource : public database::PasswordSource {
 public:
  explicit FixedPasswordSource(std::string password) : password_(std::move(password)) {}
  std::optional<std::string> SqlPassword(const std::string& loginName) override {
    askedFor.push_back(loginName);
    return password_;
  }

  std::vector<std::string> askedFor;

 private:
  std::string password_;
};

}  // namespace testing_support
