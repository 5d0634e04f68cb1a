// The machine's disk with one fault planted, for the tests that check what
// a failing disk does to a run:
//
//   FaultyEnv disk(FaultyEnv::Fault::FailCall, 12);  // the 12th call fails
//   { platform::ScopedEnv scope(disk); ... the run ... }
//   if (!disk.Injected()) ... the run made fewer than 12 calls ...
//
// Calls are counted in the order they are made: every Open, ReadAt,
// WriteAt, Truncate, Sync, Size, Rename, Remove, CreateFolder, RemoveFolder,
// List and SyncFolder for
// FailCall (which fails with EIO), the WriteAt calls alone for ShortWrite
// and DiskFull. ShortWrite: the Nth write puts down the whole pages of
// about its first half, then fails with ENOSPC; the system cuts a write
// short only between pages, so a write within one page puts down nothing
// and a store of a few bytes is never torn. DiskFull: every write from the
// Nth on that lengthens its file fails with ENOSPC, none of its bytes
// written; a write within the file goes, as on a full disk, where the
// bytes a file holds keep their room. Files of this disk are never mapped, so that every write to a
// table is a call that can fail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace testing_support {

class FaultyEnv : public platform::Env {
 public:
  enum class Fault { None, FailCall, ShortWrite, DiskFull };

  // `n` counts from 1.
  explicit FaultyEnv(Fault fault = Fault::None, int64_t n = 0) : fault_(fault), n_(n) {}

  // Only the files and folders whose path starts with one of `prefixes`
  // are counted and may fail; every other access goes to the disk as it is.
  void LimitTo(std::vector<std::string> prefixes) { prefixes_ = std::move(prefixes); }

  // The calls and writes counted so far.
  int64_t Calls() const { return calls_; }
  int64_t Writes() const { return writes_; }
  // Whether the fault has struck, and where first: the call and its path
  // ("WriteAt /base/PATIENTS.DB").
  bool Injected() const { return injected_; }
  const std::string& InjectedAt() const { return injectedAt_; }

  std::unique_ptr<platform::EnvFile> Open(const std::string& path, platform::OpenMode mode, int& error) override;
  int Rename(const std::string& from, const std::string& to, bool replace) override;
  int Remove(const std::string& path) override;
  int CreateFolder(const std::string& path) override;
  int RemoveFolder(const std::string& path) override;
  int List(const std::string& folder, std::vector<std::string>& names) override;
  int SyncFolder(const std::string& folder) override;

 private:
  class File;

  bool Counted(const std::string& path) const;
  // Counts a call; the error it is to fail with, or 0.
  int Call(const char* what, const std::string& path);
  // Counts a write (`lengthens`: past the file's end); how many of its
  // `size` bytes may be written, and the error that follows them (0 when
  // all may).
  int Write(const std::string& path, int64_t offset, std::size_t size, bool lengthens, std::size_t& allowed);
  void Strike(const char* what, const std::string& path);

  static constexpr int64_t kPageBytes = 4096;

  Fault fault_;
  int64_t n_;
  std::vector<std::string> prefixes_;
  int64_t calls_ = 0;
  int64_t writes_ = 0;
  bool injected_ = false;
  std::string injectedAt_;
};

}  // namespace testing_support
