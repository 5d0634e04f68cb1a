/*
 * Implements the FileSystem interface on POSIX file descriptors. LocalFileSystem opens a path and
 * hands the descriptor to a reader or writer object, which owns it from then on and closes it in
 * its destructor at the latest. A failed system call comes back as null, -1 or false, and nothing
 * here raises an error of its own.
 */
#include "platform/file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

namespace {

class LocalReadableFile : public ReadableFile {
 public:
  explicit LocalReadableFile(int descriptor) : descriptor_(descriptor) {}
  ~LocalReadableFile() override { ::close(descriptor_); }

  std::ptrdiff_t Read(char* buffer, std::size_t size) override {
    std::size_t done = 0;
    // One read may deliver less than was asked before the end of the file, so the loop goes on
    // until the buffer is full or read gives 0.
    while (done < size) {
      const ssize_t count = ::read(descriptor_, buffer + done, size - done);
      if (count == 0) break;
      if (count < 0) {
        if (errno == EINTR) continue;
        // Bytes already read during this call are not reported.
        return -1;
      }
      done += static_cast<std::size_t>(count);
    }
    return static_cast<std::ptrdiff_t>(done);
  }

 private:
  int descriptor_;
};

class LocalWritableFile : public WritableFile {
 public:
  explicit LocalWritableFile(int descriptor) : descriptor_(descriptor) {}
  ~LocalWritableFile() override {
    // After Close the descriptor is -1; closing the old number again could close another file that
    // has since received it.
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  bool Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t count = ::write(descriptor_, data, size);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return false;
      data += count;
      size -= static_cast<std::size_t>(count);
    }
    return true;
  }

  bool Close() override {
    const int descriptor = descriptor_;
    // Cleared before the close, so that the destructor does not try again even when the close
    // fails.
    descriptor_ = -1;
    return ::close(descriptor) == 0;
  }

 private:
  int descriptor_;
};

class LocalFileSystem : public FileSystem {
 public:
  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override {
    const int descriptor = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    return std::make_unique<LocalReadableFile>(descriptor);
  }

  std::unique_ptr<WritableFile> CreateForWriting(const std::string& path) override {
    const int descriptor =
        ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return nullptr;
    return std::make_unique<LocalWritableFile>(descriptor);
  }

  // The platform:: prefix is needed: without it the method would call itself.
  bool DeleteFile(const std::string& path) override { return platform::DeleteFile(path); }
};

}  // namespace

FileSystem& FileSystem::Local() {
  static LocalFileSystem local;
  return local;
}

}  // namespace platform
