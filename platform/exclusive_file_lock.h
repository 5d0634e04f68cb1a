// An exclusive lock on a file, held by one open file of one process at a
// time and released by the system when that process ends, however it ends
// (flock). The file is created when missing and removed when the lock is
// released; a lock file left by a process that died is simply taken over.
//
//   auto lock = platform::ExclusiveFileLock::TryAcquire(folder + "QNIMPORT.LCK");
//   if (!lock) ... another process (or another open file of this one) holds it
#pragma once

#include <memory>
#include <string>

namespace platform {

class ExclusiveFileLock {
 public:
  // The lock on `path` (Windows-1252 text), or null when someone else holds
  // it. Raises FileError when the file cannot be created or locked.
  static std::unique_ptr<ExclusiveFileLock> TryAcquire(const std::string& path);

  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  const std::string& path() const { return path_; }

 private:
  ExclusiveFileLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_;
};

}  // namespace platform
