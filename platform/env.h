// The one way the program reaches the files it reads and writes: the Paradox
// tables, the export files, the settings files, the copies of documents and
// tables, the run's account, the engine's configuration, the backup.
// Opening, sized reads and positioned writes, truncating, syncing,
// renaming, removing, listing, creating and removing folders all go through
// the current Env, which is the machine's disk unless a test puts another
// in its place for a while (ScopedEnv): a disk that fails the Nth call,
// cuts a write short or fills up.
//
// Every operation reports its failure as a return value: 0 when it
// succeeded, otherwise the system's error number (errno: ENOENT, ENOSPC...).
// The caller names the file in the message it raises (IoErrorText gives the
// reason in French).
//
// Paths are the file system's own names (path_text.h). Locks (flock) and tests of a file's existence
// stay outside: they neither read nor write anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class EnvFile {
 public:
  virtual ~EnvFile() = default;

  // Reads up to `size` bytes at `offset`; `done` tells how many were read,
  // fewer than `size` only at the end of the file.
  virtual int ReadAt(int64_t offset, void* buffer, std::size_t size, std::size_t& done) = 0;
  // Writes all `size` bytes at `offset`, or fails; a failed write may have
  // written some of its bytes (a write cut short by a full disk).
  virtual int WriteAt(int64_t offset, const void* data, std::size_t size) = 0;
  virtual int Truncate(int64_t size) = 0;
  // Makes the file's content durable, writes through its mapping included.
  virtual int Sync() = 0;
  virtual int Size(int64_t& size) = 0;

  // The system's descriptor of the open file, for locks and for telling
  // whether a path still names it; never read or written through.
  virtual int Descriptor() const = 0;
  // Reserves `reserve` bytes of address space over the file, shared with
  // it: a store into the first Size() bytes is a write to the file. Null
  // when the file cannot be mapped, so that every write is a WriteAt (the
  // disks of the tests never map, to see every write). The mapping ends
  // with the file object.
  virtual std::uint8_t* Map(std::size_t reserve) {
    (void)reserve;
    return nullptr;
  }
};

enum class OpenMode {
  Read,              // an existing file, for reading (a folder is EISDIR)
  ReadWrite,         // an existing file, for reading and writing
  CreateNew,         // a file that must not exist yet (EEXIST otherwise)
  CreateOrTruncate,  // a new file, or an existing one emptied
  CreatePrivate,     // as CreateOrTruncate, readable and writable by its owner only
};

class Env {
 public:
  virtual ~Env() = default;

  // Null with `error` set when the file cannot be opened.
  virtual std::unique_ptr<EnvFile> Open(const std::string& path, OpenMode mode, int& error) = 0;
  // Renames a file. With `replace`, a file at `to` is replaced in one step;
  // without, an existing `to` is EEXIST and stays as it is.
  virtual int Rename(const std::string& from, const std::string& to, bool replace) = 0;
  // Removes a file (not a folder).
  virtual int Remove(const std::string& path) = 0;
  // Creates one folder, whose parent exists (EEXIST when the name is taken).
  virtual int CreateFolder(const std::string& path) = 0;
  // Removes an empty folder.
  virtual int RemoveFolder(const std::string& path) = 0;
  // The names of the folder's entries (files and folders, without "." and
  // ".."), as the file system spells them, in no particular order.
  virtual int List(const std::string& folder, std::vector<std::string>& names) = 0;
  // Makes the creations, renames and removals in the folder durable.
  virtual int SyncFolder(const std::string& folder) = 0;

  // The disk of this machine.
  static Env& Disk();
  // The Env every file access of the program goes through.
  static Env& Current();
};

// Puts `env` in place of the current Env until the end of the scope. For
// tests; not while another thread reaches files.
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& env);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* previous_;
};

// Why a file operation failed, in French for the user: "le disque est
// plein", "droits insuffisants", otherwise the system's own text.
std::string IoErrorText(int error);

}  // namespace platform
