// One file of a table, read and written at given offsets through the
// current Env (platform/env.h). Paths are the program's text (Windows-1252).
//
// Reading past the end of the file gives zeros (real tables may end with a
// physically short last block). Failures raise EngineError naming the file.
//
// A file opened for writing on the disk is mapped in memory, shared with
// the file (an Env that does not map its files sees every write): a
// write is a copy into the system's cache of the file, as a write call would
// make it, without the cost of a call. Another process sees it at once, and
// it survives the end of this process; like a write call, it reaches the
// disk when the system flushes its cache (Sync forces it). Writes that
// extend the file are calls, so that a full disk raises an error then.
//
// Writes reach the file in the order they are made: a process killed at
// any instruction leaves the earlier writes done and the later ones not,
// with at most the write under way cut short. StoreWord is never cut short,
// which is what a change commits with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class EnvFile;
enum class OpenMode;
}

namespace engine::paradox {

class TableFile {
 public:
  enum class Access { Read, ReadWrite };

  TableFile();
  ~TableFile();
  TableFile(TableFile&& other) noexcept;
  TableFile& operator=(TableFile&& other) noexcept;
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // `displayName` names the file in messages ("PATIENTS.DB").
  static TableFile Open(const std::string& path, Access access, const std::string& displayName);
  // Creates a file that must not exist yet.
  static TableFile CreateNew(const std::string& path, const std::string& displayName);
  // Creates or truncates a scratch file.
  static TableFile CreateScratch(const std::string& path, const std::string& displayName);

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  const std::string& displayName() const { return displayName_; }
  int64_t size() const { return size_; }

  void ReadAt(int64_t offset, void* buffer, size_t length) const;
  void WriteAt(int64_t offset, const void* buffer, size_t length);
  // Writes 2, 4 or 8 bytes in one store: a killed process leaves either
  // all of the old bytes or all of the new ones.
  void StoreWord(int64_t offset, const void* buffer, size_t length);
  void Truncate(int64_t length);
  void Sync();

  // Takes an exclusive lock on the file without waiting; false when another
  // open file (in this process or another) holds it. The lock ends with the
  // file's closing.
  bool TryLockExclusive();
  void Unlock();
  // Whether another open file holds the exclusive lock (a writer). Takes
  // and releases a shared lock when none does.
  bool HeldByAnotherWriter() const;
  // Whether the file at path() is still this open file (not replaced since).
  bool StillAtPath() const;

  // Renames the file (replacing any file at `newPath`); it stays open.
  void RenameTo(const std::string& newPath);
  void Close();

 private:
  TableFile(std::unique_ptr<platform::EnvFile> file, std::string path, std::string displayName, bool writable);
  static TableFile OpenWith(const std::string& path, platform::OpenMode mode, const char* action,
                            const std::string& displayName);

  // Gives the pages of the mapping before `offset` back to the system
  // (see kMappedBehindEnd).
  void GiveBackPagesBefore(int64_t offset);

  std::unique_ptr<platform::EnvFile> file_;
  uint8_t* map_ = nullptr;  // writable files: kMappedBytes of address space over the file
  int64_t givenBack_ = 0;   // the mapping's pages before this were given back
  std::string path_;
  std::string displayName_;
  int64_t size_ = 0;  // kept up to date by our own writes
};

// Makes renames and creations in a folder durable.
void SyncFolder(const std::string& folder);

namespace testing {
// For the tests that kill a writer: called before every write to a table
// file and, while one is set, between the two halves of each WriteAt, so
// that a test can end the process at any of those points, a write cut
// short included. Null (the default) costs one test per write.
using WriteObserver = void (*)();
void SetWriteObserver(WriteObserver observer);
}  // namespace testing

}  // namespace engine::paradox
