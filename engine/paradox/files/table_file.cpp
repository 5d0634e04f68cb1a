#include "engine/paradox/files/table_file.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/paradox/files/paradox_errors.h"
#include "platform/env.h"
#include "platform/files.h"

namespace engine::paradox {
namespace {
// Address space reserved for a writable file: more than the largest table
// file (a .MB is addressed with 32 bits).
constexpr size_t kMappedBytes = size_t{1} << 33;
// A file that grows keeps this much of its mapping, before its end, in the
// process's memory; the pages before are given back as it grows (they stay
// in the system's cache of the file, and map again when touched).
constexpr int64_t kMappedBehindEnd = int64_t{8} << 20;

// One observer serves the whole process. WriteAt and StoreWord set it to null around their inner
// writes, which would otherwise be observed and split again.
testing::WriteObserver writeObserver = nullptr;

// Keeps the compiler from moving stores to the mapped file across it: the
// writes reach the file in program order, which is all a killed process
// needs (its stores that ran are in the system's cache of the file).
void KeepWriteOrder() { std::atomic_signal_fence(std::memory_order_seq_cst); }

template <typename Word>
void StoreOnce(uint8_t* target, const void* buffer) {
  // The copy into a local word accepts a buffer of any alignment; the volatile store keeps the
  // compiler from dropping the write or merging it with another.
  Word word;
  std::memcpy(&word, buffer, sizeof word);
  *reinterpret_cast<volatile Word*>(target) = word;  // one store instruction
}

}  // namespace

void testing::SetWriteObserver(WriteObserver observer) { writeObserver = observer; }

TableFile::TableFile(std::unique_ptr<platform::EnvFile> file, std::string path, std::string displayName,
                     bool writable)
    : file_(std::move(file)), path_(std::move(path)), displayName_(std::move(displayName)) {
  if (const int error = file_->Size(size_)) {
    file_.reset();
    ThrowIoError("Lecture", displayName_, error);
  }
  // A null map_ is a normal state: reads and writes then go through file_.
  if (writable) map_ = file_->Map(kMappedBytes);
}

TableFile::TableFile() = default;

TableFile::~TableFile() { Close(); }

TableFile::TableFile(TableFile&& other) noexcept
    : file_(std::move(other.file_)),
      map_(std::exchange(other.map_, nullptr)),
      givenBack_(other.givenBack_),
      path_(std::move(other.path_)),
      displayName_(std::move(other.displayName_)),
      size_(other.size_) {}

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::move(other.file_);
    map_ = std::exchange(other.map_, nullptr);
    givenBack_ = other.givenBack_;
    path_ = std::move(other.path_);
    displayName_ = std::move(other.displayName_);
    size_ = other.size_;
  }
  return *this;
}

TableFile TableFile::OpenWith(const std::string& path, platform::OpenMode mode, const char* action,
                              const std::string& displayName) {
  int error = 0;
  std::unique_ptr<platform::EnvFile> file = platform::Env::Current().Open(path, mode, error);
  if (!file) ThrowIoError(action, displayName, error);
  return TableFile(std::move(file), path, displayName, mode != platform::OpenMode::Read);
}

TableFile TableFile::Open(const std::string& path, Access access, const std::string& displayName) {
  return OpenWith(path, access == Access::ReadWrite ? platform::OpenMode::ReadWrite : platform::OpenMode::Read,
                  "Ouverture", displayName);
}

TableFile TableFile::CreateNew(const std::string& path, const std::string& displayName) {
  return OpenWith(path, platform::OpenMode::CreateNew, "Création", displayName);
}

TableFile TableFile::CreateScratch(const std::string& path, const std::string& displayName) {
  return OpenWith(path, platform::OpenMode::CreateOrTruncate, "Création", displayName);
}

void TableFile::ReadAt(int64_t offset, void* buffer, size_t length) const {
  auto* out = static_cast<uint8_t*>(buffer);
  if (map_ != nullptr) {
    // With size_ 5000, a read of 2048 bytes at 4096 copies 904 and zeroes the other 1144. Touching
    // the mapping beyond the file's last page would end the process with SIGBUS.
    const size_t available = offset >= size_ ? 0 : static_cast<size_t>(std::min<int64_t>(length, size_ - offset));
    if (available > 0) std::memcpy(out, map_ + offset, available);
    if (available < length) std::memset(out + available, 0, length - available);
    return;
  }
  size_t done = 0;
  if (const int error = file_->ReadAt(offset, out, length, done)) ThrowIoError("Lecture", displayName_, error);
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
  if (const int error = file_->WriteAt(offset, in, length)) {
    // A write cut short may have lengthened the file all the same.
    int64_t size = 0;
    if (file_->Size(size) == 0) size_ = size;
    ThrowIoError("Écriture", displayName_, error);
  }
  if (offset + static_cast<int64_t>(length) > size_) size_ = offset + static_cast<int64_t>(length);
  if (map_ != nullptr) {
    // Map the new pages now, in one call, rather than one fault at a time
    // on the next writes. Best effort: older systems do not know the advice.
    const int64_t page = 4096;
    const int64_t first = offset / page * page;
    // The page where the file ends is mapped too: later writes fill it.
    const int64_t last = std::min<int64_t>((end + page - 1) / page * page, (size_ + page - 1) / page * page);
    if (last > first) ::madvise(map_ + first, static_cast<size_t>(last - first), MADV_POPULATE_WRITE);
    GiveBackPagesBefore(first - kMappedBehindEnd);
  }
}

void TableFile::GiveBackPagesBefore(int64_t offset) {
  // In steps of kMappedBehindEnd, not at each write. The pages read or
  // written since the last step are given back too.
  if (offset - givenBack_ < kMappedBehindEnd) return;
  const int64_t page = 4096;
  const int64_t upTo = offset / page * page;
  // A shared mapping loses nothing so: its written pages are the file's.
  ::madvise(map_, static_cast<size_t>(upTo), MADV_DONTNEED);
  givenBack_ = upTo;
}

void TableFile::StoreWord(int64_t offset, const void* buffer, size_t length) {
  if (map_ == nullptr || offset + static_cast<int64_t>(length) > size_ ||
      (length != 2 && length != 4 && length != 8)) {
    // One call, which a killed process does not cut short.
    if (writeObserver != nullptr) writeObserver();
    // Without an observer, WriteAt does not split the word into two halves.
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
  if (const int error = file_->Truncate(length)) ThrowIoError("Écriture", displayName_, error);
  size_ = length;
  givenBack_ = std::min(givenBack_, length / 4096 * 4096);
}

void TableFile::Sync() {
  if (const int error = file_->Sync()) ThrowIoError("Écriture", displayName_, error);
}

bool TableFile::TryLockExclusive() {
  while (::flock(file_->Descriptor(), LOCK_EX | LOCK_NB) != 0) {
    // A signal can interrupt the call, which is then made again; EWOULDBLOCK alone means that
    // another open file holds the lock.
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    ThrowIoError("Verrouillage", displayName_, errno);
  }
  return true;
}

void TableFile::Unlock() { ::flock(file_->Descriptor(), LOCK_UN); }

bool TableFile::HeldByAnotherWriter() const {
  const int descriptor = file_->Descriptor();
  // A shared lock is refused only while an exclusive one is held, so readers probing at the same
  // time do not take each other for writers. flock converts a lock already held through this
  // descriptor, so a call by the lock's own holder gives that lock up.
  while (::flock(descriptor, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK;
  }
  ::flock(descriptor, LOCK_UN);
  return false;
}

bool TableFile::StillAtPath() const {
  struct stat open, named;
  if (::fstat(file_->Descriptor(), &open) != 0 || ::stat(path_.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void TableFile::RenameTo(const std::string& newPath) {
  if (const int error = platform::Env::Current().Rename(path_, newPath, true)) {
    ThrowIoError("Remplacement", displayName_, error);
  }
  // StillAtPath compares against path_, so it has to follow the rename; displayName_ keeps the
  // name used in messages.
  path_ = newPath;
}

void TableFile::Close() {
  // Cleared together with the file that owns the mapping, so no address outlives it. A second call
  // finds both null and does nothing, which lets the destructor follow an explicit Close.
  map_ = nullptr;
  file_.reset();  // unmaps the file
}

void SyncFolder(const std::string& folder) { platform::Env::Current().SyncFolder(folder); }

}  // namespace engine::paradox
