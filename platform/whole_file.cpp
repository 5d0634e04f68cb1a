/*
 * Moves a file's content between disk and one string, passing on the first error number met.
 * Replacing builds on the plain write: the scratch file is written and synced before the rename,
 * so the target's name never leads to half-written content.
 */
#include "platform/whole_file.h"

#include <memory>

#include "platform/env.h"
#include "platform/path_parts.h"

namespace platform {

int ReadWholeFile(const std::string& path, std::string& content) {
  // Emptied first and filled only on success, so after an error the caller holds an empty string.
  content.clear();
  int error = 0;
  const std::unique_ptr<EnvFile> file = Env::Current().Open(path, OpenMode::Read, error);
  if (!file) return error;
  int64_t size = 0;
  if ((error = file->Size(size)) != 0) return error;
  // The size is a hint: a file that grows or shrinks meanwhile reads whole.
  std::string buffer(static_cast<size_t>(size) + 1, '\0');
  size_t length = 0;
  for (;;) {
    size_t done = 0;
    if ((error = file->ReadAt(static_cast<int64_t>(length), buffer.data() + length, buffer.size() - length, done)) != 0) {
      return error;
    }
    length += done;
    // A read that leaves room marks the end. The spare byte lets a 10-byte file finish in one read
    // of 11; a full buffer is doubled and reading goes on.
    if (length < buffer.size()) break;
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(length);
  content = std::move(buffer);
  return 0;
}

int WriteWholeFile(const std::string& path, std::string_view content, FileReaders readers) {
  int error = 0;
  const OpenMode mode = readers == FileReaders::OwnerOnly ? OpenMode::CreatePrivate : OpenMode::CreateOrTruncate;
  const std::unique_ptr<EnvFile> file = Env::Current().Open(path, mode, error);
  if (!file) return error;
  if ((error = file->WriteAt(0, content.data(), content.size())) != 0) return error;
  return file->Sync();
}

int ReplaceWholeFile(const std::string& path, std::string_view content, FileReaders readers) {
  const std::string scratch = path + ".new";
  Env& env = Env::Current();
  int error = WriteWholeFile(scratch, content, readers);
  if (error == 0) error = env.Rename(scratch, path, true);
  if (error != 0) {
    env.Remove(scratch);
    return error;
  }
  env.SyncFolder(FolderOf(path));
  return 0;
}

}  // namespace platform
