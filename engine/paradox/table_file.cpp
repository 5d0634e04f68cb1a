/*
 * Owns one POSIX file descriptor and offers reads and writes at explicit offsets, truncation,
 * syncing, locking and renaming on it. Open, CreateNew and CreateScratch differ in their open
 * flags; each hands its descriptor to the constructor, which takes ownership and reads the initial
 * size. After that size_ follows only this object's own WriteAt and Truncate calls, so growth made
 * through another descriptor does not show in it.
 */
#include "engine/paradox/table_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/paradox/paradox_errors.h"

namespace engine::paradox {

TableFile::TableFile(int fd, std::string path, std::string displayName)
    : fd_(fd), path_(std::move(path)), displayName_(std::move(displayName)) {
  struct stat st;
  // A constructor that throws never gets its destructor run, so the descriptor has to be closed
  // here. The error code is saved first because close may overwrite errno.
  if (::fstat(fd_, &st) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    ThrowIoError("Lecture", displayName_, error);
  }
  size_ = st.st_size;
}

TableFile::~TableFile() { Close(); }

// The source is left with descriptor -1, which Close ignores, so the file is closed once, by the
// new owner.
TableFile::TableFile(TableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      displayName_(std::move(other.displayName_)),
      size_(other.size_) {}

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  // Without this test, moving an object onto itself would close its own file.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    displayName_ = std::move(other.displayName_);
    size_ = other.size_;
  }
  return *this;
}

TableFile TableFile::Open(const std::string& path, Access access, const std::string& displayName) {
  const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) ThrowIoError("Ouverture", displayName, errno);
  return TableFile(fd, path, displayName);
}

TableFile TableFile::CreateNew(const std::string& path, const std::string& displayName) {
  // O_EXCL makes the call fail when the path already exists, so an existing file is never taken
  // over.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) ThrowIoError("Création", displayName, errno);
  return TableFile(fd, path, displayName);
}

TableFile TableFile::CreateScratch(const std::string& path, const std::string& displayName) {
  // Unlike CreateNew, this accepts an existing file and empties it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ThrowIoError("Création", displayName, errno);
  return TableFile(fd, path, displayName);
}

// Bytes past the end of the file read as zeros instead of failing: 2048 bytes asked at offset 1024
// of a 2048-byte file give 1024 bytes read and 1024 zeros. Short reads continue where they
// stopped.
void TableFile::ReadAt(int64_t offset, void* buffer, size_t length) const {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd_, out + done, length - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("Lecture", displayName_, errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done < length) std::memset(out + done, 0, length - done);
}

void TableFile::WriteAt(int64_t offset, const void* buffer, size_t length) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pwrite(fd_, in + done, length - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("Écriture", displayName_, errno);
    }
    done += static_cast<size_t>(n);
  }
  // Only a write ending past the known end changes the size: in a 120-byte file, 100 bytes at
  // offset 50 make it 150, at offset 0 leave it at 120.
  if (offset + static_cast<int64_t>(length) > size_) size_ = offset + static_cast<int64_t>(length);
}

void TableFile::Truncate(int64_t length) {
  if (::ftruncate(fd_, length) != 0) ThrowIoError("Écriture", displayName_, errno);
  size_ = length;
}

void TableFile::Sync() {
  if (::fsync(fd_) != 0) ThrowIoError("Écriture", displayName_, errno);
}

// Does not wait: false means the lock is held through another open of the file. The lock belongs
// to the open file, not to its path, so it survives RenameTo.
bool TableFile::TryLockExclusive() {
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    ThrowIoError("Verrouillage", displayName_, errno);
  }
  return true;
}

// Another file can be renamed over the path while this descriptor still refers to the old one;
// device and inode together tell them apart. A path that no longer exists also gives false.
bool TableFile::StillAtPath() const {
  struct stat open, named;
  if (::fstat(fd_, &open) != 0 || ::stat(path_.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Replaces a file already at newPath in one step. The descriptor stays on the same file, and path_
// must follow for StillAtPath to compare against the new name.
void TableFile::RenameTo(const std::string& newPath) {
  if (std::rename(path_.c_str(), newPath.c_str()) != 0) ThrowIoError("Remplacement", displayName_, errno);
  path_ = newPath;
}

void TableFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace engine::paradox
