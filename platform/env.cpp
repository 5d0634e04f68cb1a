/*
 * Carries out file operations through POSIX and Linux calls and hands back errno values instead of
 * raising. Callers get the current Env, which is the single disk object unless a ScopedEnv has put
 * another in its place; the disk's Open returns a DiskFile that owns its descriptor until
 * destroyed. Reads and writes give their own offset, so they neither use nor move a file position.
 * Stores through a mapping and positioned writes can act on the same file, and Sync flushes both.
 */
#include "platform/env.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/ansi_text.h"
#include "platform/files.h"

namespace platform {

namespace {

// The error of the last failed call, 0 after a successful one.
int Result(bool succeeded) { return succeeded ? 0 : errno; }

class DiskFile : public EnvFile {
 public:
  explicit DiskFile(int descriptor) : descriptor_(descriptor) {}
  ~DiskFile() override {
    if (map_ != nullptr) ::munmap(map_, mapped_);
    ::close(descriptor_);
  }

  int ReadAt(int64_t offset, void* buffer, std::size_t size, std::size_t& done) override {
    auto* out = static_cast<char*>(buffer);
    done = 0;
    while (done < size) {
      const ssize_t count = ::pread(descriptor_, out + done, size - done, offset + static_cast<int64_t>(done));
      if (count == 0) break;
      if (count < 0) {
        // A signal interrupted the call before it transferred anything, so the same stretch is
        // tried again.
        if (errno == EINTR) continue;
        return errno;
      }
      done += static_cast<std::size_t>(count);
    }
    return 0;
  }

  int WriteAt(int64_t offset, const void* data, std::size_t size) override {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t count = ::pwrite(descriptor_, in + done, size - done, offset + static_cast<int64_t>(done));
      if (count < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // A write that accepts nothing yet reports no error would loop forever, so it counts as a
      // full disk.
      if (count == 0) return ENOSPC;
      done += static_cast<std::size_t>(count);
    }
    return 0;
  }

  int Truncate(int64_t size) override { return Result(::ftruncate(descriptor_, size) == 0); }

  int Sync() override {
    if (map_ != nullptr) {
      int64_t size = 0;
      if (const int error = Size(size)) return error;
      // The mapping may reserve far more than the file holds, so only the part backed by the file
      // is flushed.
      const std::size_t mappedFile = static_cast<std::size_t>(std::min<int64_t>(size, mapped_));
      if (mappedFile > 0 && ::msync(map_, mappedFile, MS_SYNC) != 0) return errno;
    }
    return Result(::fsync(descriptor_) == 0);
  }

  int Size(int64_t& size) override {
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0) return errno;
    size = info.st_size;
    return 0;
  }

  int Descriptor() const override { return descriptor_; }

  std::uint8_t* Map(std::size_t reserve) override {
    // The first mapping lasts as long as the object: a later call gets the same address, whatever
    // size it asks for.
    if (map_ != nullptr) return map_;
    // Address space past the end of the file may be reserved, but not touched until the file has
    // grown over it. A file opened with Read cannot be mapped this way, so Map gives null for it.
    void* address = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, descriptor_, 0);
    // Where the file system cannot map files, reads and writes go through calls.
    if (address == MAP_FAILED) return nullptr;
    map_ = static_cast<std::uint8_t*>(address);
    mapped_ = reserve;
    return map_;
  }

 private:
  int descriptor_;
  std::uint8_t* map_ = nullptr;
  std::size_t mapped_ = 0;
};

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return O_RDONLY;
    case OpenMode::ReadWrite: return O_RDWR;
    case OpenMode::CreateNew: return O_RDWR | O_CREAT | O_EXCL;
    case OpenMode::CreateOrTruncate: return O_RDWR | O_CREAT | O_TRUNC;
    case OpenMode::CreatePrivate: return O_RDWR | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

class Disk : public Env {
 public:
  std::unique_ptr<EnvFile> Open(const std::string& path, OpenMode mode, int& error) override {
    // These bits apply only to a file being created, less the process's umask.
    const mode_t permissions = mode == OpenMode::CreatePrivate ? 0600 : 0666;
    const int descriptor = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, permissions);
    error = Result(descriptor >= 0);
    if (descriptor < 0) return nullptr;
    // A file that existed keeps the permissions it had: a private one is
    // made private whatever it was.
    if (mode == OpenMode::CreatePrivate && ::fchmod(descriptor, 0600) != 0) {
      error = errno;
      ::close(descriptor);
      return nullptr;
    }
    // From here on the object owns the descriptor, so the early return for a folder closes it.
    auto file = std::make_unique<DiskFile>(descriptor);
    // Opening a folder for reading succeeds; reading it does not.
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
      error = EISDIR;
      return nullptr;
    }
    return file;
  }

  int Rename(const std::string& from, const std::string& to, bool replace) override {
    // With RENAME_NOREPLACE the kernel checks and renames in one step, so no file can appear at
    // the target in between.
    return Result(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE) == 0);
  }

  int Remove(const std::string& path) override { return Result(::unlink(path.c_str()) == 0); }

  int CreateFolder(const std::string& path) override { return Result(::mkdir(path.c_str(), 0777) == 0); }

  int RemoveFolder(const std::string& path) override { return Result(::rmdir(path.c_str()) == 0); }

  int List(const std::string& folder, std::vector<std::string>& names) override {
    names.clear();
    DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr) return errno;
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared first and saved before closedir can change it.
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(directory);
    return error;
  }

  int SyncFolder(const std::string& folder) override {
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    const int error = Result(::fsync(descriptor) == 0);
    ::close(descriptor);
    return error;
  }
};

Env* current = nullptr;

}  // namespace

Env& Env::Disk() {
  // Inside Env the plain name Disk means this function, hence the qualified class name.
  static platform::Disk disk;
  return disk;
}

Env& Env::Current() { return current != nullptr ? *current : Disk(); }

// Only the address is kept, so env must outlive this object. Scopes can nest, provided they end in
// reverse order.
ScopedEnv::ScopedEnv(Env& env) : previous_(current) { current = &env; }

ScopedEnv::~ScopedEnv() { current = previous_; }

std::string IoErrorText(int error) {
  switch (error) {
    case ENOSPC:
    // An exhausted quota is told to the user as a full disk.
    case EDQUOT: return Ansi("le disque est plein");
    case EACCES:
    case EPERM: return Ansi("droits insuffisants");
    case EROFS: return Ansi("le disque est en lecture seule");
    case ENOENT: return Ansi("fichier ou dossier introuvable");
    default: return std::strerror(error);
  }
}

}  // namespace platform
