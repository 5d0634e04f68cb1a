#include "engine/paradox/files/table_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/paradox/files/paradox_errors.h"
#include "platform/files.h"

namespace engine::paradox {
namespace {
// Address space reserved for a writable file: more than the largest table
// file (a .MB is addressed with 32 bits).
constexpr size_t kMappedBytes = size_t{1} << 33;

testing::WriteObserver writeObserver = nullptr;

// Keeps the compiler from moving stores to the mapped file across it: the
// writes reach the file in program order, which is all a killed process
// needs (its stores that ran are in the system's cache of the file).
void KeepWriteOrder() { std::atomic_signal_fence(std::memory_order_seq_cst); }

template <typename Word>
void StoreOnce(uint8_t* target, const void* buffer) {
  Word word;
  std::memcpy(&word, buffer, sizeof word);
  *reinterpret_cast<volatile Word*>(target) = word;  // one store instruction
}

}  // namespace

void testing::SetWriteObserver(WriteObserver observer) { writeObserver = observer; }

TableFile::TableFile(int fd, std::string path, std::string displayName, bool writable)
    : fd_(fd), path_(std::move(path)), displayName_(std::move(displayName)) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    ThrowIoError("Lecture", displayName_, error);
  }
  size_ = st.st_size;
  if (writable) Map();
}

void TableFile::Map() {
  void* address = ::mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, fd_, 0);
  // Where the file system cannot map files, reads and writes go through calls.
  map_ = address == MAP_FAILED ? nullptr : static_cast<uint8_t*>(address);
}

TableFile::~TableFile() { Close(); }

TableFile::TableFile(TableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      map_(std::exchange(other.map_, nullptr)),
      path_(std::move(other.path_)),
      displayName_(std::move(other.displayName_)),
      size_(other.size_) {}

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    map_ = std::exchange(other.map_, nullptr);
    path_ = std::move(other.path_);
    displayName_ = std::move(other.displayName_);
    size_ = other.size_;
  }
  return *this;
}

TableFile TableFile::Open(const std::string& path, Access access, const std::string& displayName) {
  const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  const int fd = ::open(platform::NativePath(path).c_str(), flags);
  if (fd < 0) ThrowIoError("Ouverture", displayName, errno);
  return TableFile(fd, path, displayName, access == Access::ReadWrite);
}

TableFile TableFile::CreateNew(const std::string& path, const std::string& displayName) {
  const int fd = ::open(platform::NativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) ThrowIoError("Création", displayName, errno);
  return TableFile(fd, path, displayName, true);
}

TableFile TableFile::CreateScratch(const std::string& path, const std::string& displayName) {
  const int fd = ::open(platform::NativePath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ThrowIoError("Création", displayName, errno);
  return TableFile(fd, path, displayName, true);
}

void TableFile::ReadAt(int64_t offset, void* buffer, size_t length) const {
  auto* out = static_cast<uint8_t*>(buffer);
  if (map_ != nullptr) {
    const size_t available = offset >= size_ ? 0 : static_cast<size_t>(std::min<int64_t>(length, size_ - offset));
    if (available > 0) std::memcpy(out, map_ + offset, available);
    if (available < length) std::memset(out + available, 0, length - available);
    return;
  }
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
  const int64_t end = offset + static_cast<int64_t>(length);
  if (writeObserver != nullptr) {
    writeObserver();
    if (length > 1) {
      const size_t half = length / 2;
      const testing::WriteObserver observer = std::exchange(writeObserver, nullptr);
      WriteAt(offset, in, half);
      writeObserver = observer;
      writeObserver();
      writeObserver = nullptr;
      WriteAt(offset + static_cast<int64_t>(half), in + half, length - half);
      writeObserver = observer;
      return;
    }
  }
  KeepWriteOrder();
  if (map_ != nullptr && end <= size_) {
    std::memcpy(map_ + offset, in, length);
    KeepWriteOrder();
    return;
  }
  // A write that extends the file goes through a call, which reserves the
  // disk space: a full disk is an error now rather than a lost write later.
  if (map_ != nullptr && static_cast<uint64_t>(end) > kMappedBytes) ThrowIoError("Écriture", displayName_, EFBIG);
  if (map_ != nullptr && offset > size_) {
    // No hole either: the gap is written as zeros.
    const std::vector<uint8_t> zeros(static_cast<size_t>(offset - size_), 0);
    WriteAt(size_, zeros.data(), zeros.size());
  }
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pwrite(fd_, in + done, length - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("Écriture", displayName_, errno);
    }
    done += static_cast<size_t>(n);
  }
  if (offset + static_cast<int64_t>(length) > size_) size_ = offset + static_cast<int64_t>(length);
  if (map_ != nullptr) {
    // Map the new pages now, in one call, rather than one fault at a time
    // on the next writes. Best effort: older systems do not know the advice.
    const int64_t page = 4096;
    const int64_t first = offset / page * page;
    const int64_t last = std::min<int64_t>((end + page - 1) / page * page, size_ / page * page);
    if (last > first) ::madvise(map_ + first, static_cast<size_t>(last - first), MADV_POPULATE_WRITE);
  }
}

void TableFile::StoreWord(int64_t offset, const void* buffer, size_t length) {
  if (map_ == nullptr || offset + static_cast<int64_t>(length) > size_ ||
      (length != 2 && length != 4 && length != 8)) {
    // One call, which a killed process does not cut short.
    if (writeObserver != nullptr) writeObserver();
    const testing::WriteObserver observer = std::exchange(writeObserver, nullptr);
    WriteAt(offset, buffer, length);
    writeObserver = observer;
    return;
  }
  if (writeObserver != nullptr) writeObserver();
  KeepWriteOrder();
  uint8_t* target = map_ + offset;
  if (length == 2) StoreOnce<uint16_t>(target, buffer);
  else if (length == 4) StoreOnce<uint32_t>(target, buffer);
  else StoreOnce<uint64_t>(target, buffer);
  KeepWriteOrder();
}

void TableFile::Truncate(int64_t length) {
  if (writeObserver != nullptr) writeObserver();
  KeepWriteOrder();
  if (::ftruncate(fd_, length) != 0) ThrowIoError("Écriture", displayName_, errno);
  size_ = length;
}

void TableFile::Sync() {
  if (map_ != nullptr && size_ > 0 && ::msync(map_, static_cast<size_t>(size_), MS_SYNC) != 0)
    ThrowIoError("Écriture", displayName_, errno);
  if (::fsync(fd_) != 0) ThrowIoError("Écriture", displayName_, errno);
}

bool TableFile::TryLockExclusive() {
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    ThrowIoError("Verrouillage", displayName_, errno);
  }
  return true;
}

void TableFile::Unlock() { ::flock(fd_, LOCK_UN); }

bool TableFile::HeldByAnotherWriter() const {
  while (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK;
  }
  ::flock(fd_, LOCK_UN);
  return false;
}

bool TableFile::StillAtPath() const {
  struct stat open, named;
  if (::fstat(fd_, &open) != 0 || ::stat(platform::NativePath(path_).c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void TableFile::RenameTo(const std::string& newPath) {
  if (std::rename(platform::NativePath(path_).c_str(), platform::NativePath(newPath).c_str()) != 0) ThrowIoError("Remplacement", displayName_, errno);
  path_ = newPath;
}

void TableFile::Close() {
  if (map_ != nullptr) ::munmap(map_, kMappedBytes);
  map_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(platform::NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace engine::paradox
