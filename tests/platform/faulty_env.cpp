/*
 * Counted operations first pass through a gate that either returns the planted error, leaving the
 * disk untouched, or lets the call go on to Env::Disk(). Open wraps the files of counted paths in
 * File, which sends its own calls back through the same FaultyEnv, so that file and folder
 * operations share one sequence of numbers. A write passes two gates, the call count and then the
 * write count. File holds a reference to its FaultyEnv, which therefore has to outlive the files
 * it opened.
 */
#include "tests/platform/faulty_env.h"

#include <errno.h>

namespace testing_support {

// A file of the disk whose calls are counted (those of files outside the
// prefixes are the disk's own files, returned as they are).
class FaultyEnv::File : public platform::EnvFile {
 public:
  File(FaultyEnv& env, std::unique_ptr<platform::EnvFile> file, std::string path)
      : env_(env), file_(std::move(file)), path_(std::move(path)) {}

  int ReadAt(int64_t offset, void* buffer, std::size_t size, std::size_t& done) override {
    // Set before the gate, so that a planted failure reports no bytes read.
    done = 0;
    if (const int error = env_.Call("ReadAt", path_)) return error;
    return file_->ReadAt(offset, buffer, size, done);
  }
  int WriteAt(int64_t offset, const void* data, std::size_t size) override {
    if (const int error = env_.Call("WriteAt", path_)) return error;
    std::size_t allowed = size;
    int64_t length = 0;
    // Asked of the wrapped file directly, so that this question adds nothing to the call count. A
    // length that cannot be read counts as lengthening. In a file of 8192 bytes, 4096 bytes at
    // offset 4096 stay within it; at offset 4097 they lengthen it.
    const bool lengthens = file_->Size(length) != 0 || offset + static_cast<int64_t>(size) > length;
    const int error = env_.Write(path_, offset, size, lengthens, allowed);
    // The allowed bytes reach the disk before the planted error is returned, so the file really
    // holds the part written. If the disk itself fails on them, its own error is the one returned.
    if (allowed > 0) {
      if (const int written = file_->WriteAt(offset, data, allowed)) return written;
    }
    return error;
  }
  int Truncate(int64_t size) override {
    if (const int error = env_.Call("Truncate", path_)) return error;
    return file_->Truncate(size);
  }
  int Sync() override {
    if (const int error = env_.Call("Sync", path_)) return error;
    return file_->Sync();
  }
  int Size(int64_t& size) override {
    if (const int error = env_.Call("Size", path_)) return error;
    return file_->Size(size);
  }
  int Descriptor() const override { return file_->Descriptor(); }

 private:
  FaultyEnv& env_;
  std::unique_ptr<platform::EnvFile> file_;
  std::string path_;
};

bool FaultyEnv::Counted(const std::string& path) const {
  if (prefixes_.empty()) return true;
  for (const std::string& prefix : prefixes_) {
    // Compares leading characters, not folder names: the prefix "/base" also takes in "/base2/x".
    if (path.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

void FaultyEnv::Strike(const char* what, const std::string& path) {
  // Only the first strike is kept, since DiskFull can strike many times.
  if (!injected_) injectedAt_ = std::string(what) + " " + path;
  injected_ = true;
}

int FaultyEnv::Call(const char* what, const std::string& path) {
  // Counted whatever the fault, so a run with Fault::None tells through Calls() how many calls
  // there are to fail. The test for equality makes the fault strike once: with n = 12, call 13
  // goes through again.
  ++calls_;
  if (fault_ != Fault::FailCall || calls_ != n_) return 0;
  Strike(what, path);
  return EIO;
}

int FaultyEnv::Write(const std::string& path, int64_t offset, std::size_t size, bool lengthens, std::size_t& allowed) {
  ++writes_;
  allowed = size;
  if (fault_ == Fault::ShortWrite && writes_ == n_) {
    Strike("WriteAt (short)", path);
    // The system fills a file page by page: a write that fails part way has
    // put down whole pages, up to about half of its bytes here.
    const int64_t cut = (offset + static_cast<int64_t>(size / 2)) / kPageBytes * kPageBytes;
    // The cut lies on a page edge of the file, not of the buffer. For 10000 bytes at offset 1000
    // the middle is 6000 and the cut 4096, so 3096 bytes go down. For 100 bytes at offset 5000 the
    // cut is also 4096, before the offset, so none do.
    allowed = cut > offset ? static_cast<std::size_t>(cut - offset) : 0;
    return ENOSPC;
  }
  if (fault_ == Fault::DiskFull && writes_ >= n_ && lengthens) {
    Strike("WriteAt (full)", path);
    allowed = 0;
    return ENOSPC;
  }
  return 0;
}

std::unique_ptr<platform::EnvFile> FaultyEnv::Open(const std::string& path, platform::OpenMode mode, int& error) {
  Env& disk = Env::Disk();
  if (!Counted(path)) return disk.Open(path, mode, error);
  if ((error = Call("Open", path)) != 0) return nullptr;
  std::unique_ptr<platform::EnvFile> file = disk.Open(path, mode, error);
  if (!file) return nullptr;
  return std::make_unique<File>(*this, std::move(file), path);
}

int FaultyEnv::Rename(const std::string& from, const std::string& to, bool replace) {
  // One counted end is enough, and the rename still counts as a single call.
  if (Counted(from) || Counted(to)) {
    if (const int error = Call("Rename", from + " -> " + to)) return error;
  }
  return Env::Disk().Rename(from, to, replace);
}

int FaultyEnv::Remove(const std::string& path) {
  if (Counted(path)) {
    if (const int error = Call("Remove", path)) return error;
  }
  return Env::Disk().Remove(path);
}

int FaultyEnv::CreateFolder(const std::string& path) {
  if (Counted(path)) {
    if (const int error = Call("CreateFolder", path)) return error;
  }
  return Env::Disk().CreateFolder(path);
}

int FaultyEnv::RemoveFolder(const std::string& path) {
  if (Counted(path)) {
    if (const int error = Call("RemoveFolder", path)) return error;
  }
  return Env::Disk().RemoveFolder(path);
}

int FaultyEnv::List(const std::string& folder, std::vector<std::string>& names) {
  if (Counted(folder)) {
    if (const int error = Call("List", folder)) return error;
  }
  return Env::Disk().List(folder, names);
}

int FaultyEnv::SyncFolder(const std::string& folder) {
  if (Counted(folder)) {
    if (const int error = Call("SyncFolder", folder)) return error;
  }
  return Env::Disk().SyncFolder(folder);
}

}  // namespace testing_support
