// Small helpers for tests that need real files: a temporary folder removed at
// the end of the test, and files written or read back byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

class TempFolder {
 public:
  TempFolder() { EXPECT_TRUE(dir_.isValid()); }
  // The folder's path with a trailing '/'.
  std::string Path() const { return dir_.path().toStdString() + "/"; }
  std::string File(const std::string& name) const { return Path() + name; }

 private:
  QTemporaryDir dir_;
};

// Writes a new file: an existing one is removed first rather than emptied,
// since emptying a file and writing it again makes some file systems flush it
// to disk at once, which makes tests that rewrite a file often crawl.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::remove(path.c_str());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
