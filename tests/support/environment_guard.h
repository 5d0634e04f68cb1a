// Sets environment variables for one test and puts the former values back.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace testing_support {

// Keeps the value each variable had before its first change and puts it back on destruction; a
// variable that was not set is removed again.
class EnvironmentGuard {
 public:
  EnvironmentGuard() = default;
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  void Set(const std::string& name, const std::string& value) {
    Save(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Save(name);
    unsetenv(name.c_str());
  }

 private:
  void Save(const std::string& name) {
    // Only the first change saves: after Set("A", "1") and Set("A", "2") the destructor must
    // restore what preceded both, not "1".
    if (saved_.count(name) != 0) return;
    const char* value = std::getenv(name.c_str());
    // Copied because a later setenv may invalidate getenv's pointer; nullopt keeps "unset" apart
    // from "set but empty".
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testing_support
