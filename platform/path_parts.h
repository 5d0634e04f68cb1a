// The parts of a path of the program ('/' between folders): the folder that
// holds a file, with its trailing separator ("" for a bare name), and the
// file's own name.
#pragma once

#include <string>

namespace platform {

inline std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

inline std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
