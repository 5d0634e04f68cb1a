// What the Paradox table tests share: where the sample tables are, and a
// scratch folder per test.
#pragma once

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace engine::paradox::testing {

// The shared sample tables: $QNIMPORT_SHARED_DIR/paradox-samples, or the
// shared folder beside the repository. Empty when neither exists.
inline std::string SamplesDir() {
  std::string shared;
  if (const char* env = std::getenv("QNIMPORT_SHARED_DIR"); env != nullptr && *env != '\0')
    shared = env;
  else
    shared = std::string(QN_SOURCE_DIR) + "/../shared";
  const std::string samples = shared + "/paradox-samples";
  return std::filesystem::is_directory(samples) ? samples : std::string();
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScratchFolder {
 public:
  ScratchFolder() { EXPECT_TRUE(dir_.isValid()); }
  std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
  std::string path() const { return dir_.path().toStdString(); }

 private:
  QTemporaryDir dir_;
};

}  // namespace engine::paradox::testing
