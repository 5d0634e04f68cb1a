#include "platform/exclusive_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace platform {
namespace {

[[noreturn]] void ThrowLockError(const std::string& path, int error) {
  throw FileError(Ansi("Impossible de créer le fichier de verrouillage ") + ShownPath(path) + " : " +
                  Utf8ToAnsi(std::strerror(error)) +
                  Ansi(". Vérifiez que le dossier existe et que vous pouvez y écrire."));
}

// Whether the open file is still the one the path names: a holder that
// released the lock removed the file, and a new one may stand there.
bool StillAtPath(int fd, const std::string& nativePath) {
  struct stat open, named;
  if (::fstat(fd, &open) != 0 || ::stat(nativePath.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

std::unique_ptr<ExclusiveFileLock> ExclusiveFileLock::TryAcquire(const std::string& path) {
  const std::string& native = path;
  while (true) {
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) ThrowLockError(path, errno);
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return nullptr;
      ThrowLockError(path, error);
    }
    if (StillAtPath(fd, native)) return std::unique_ptr<ExclusiveFileLock>(new ExclusiveFileLock(path, fd));
    ::close(fd);
  }
}

ExclusiveFileLock::~ExclusiveFileLock() {
  // Removed while still held, so that no one can lock the file in between
  // and believe it holds the lock of the path.
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace platform
