// A small seam over opening, reading and writing files, so that a test can
// put a failing disk under code that copies files. Code that only reads or
// tests files uses files.h and text_file_reader.h directly.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `size` bytes. Fewer than `size` only at the end of the file;
  // -1 when the file cannot be read.
  virtual std::ptrdiff_t Read(char* buffer, std::size_t size) = 0;
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes every byte; false when they cannot all be written (a full disk).
  virtual bool Write(const char* data, std::size_t size) = 0;
  // Flushes and closes; false when that fails. Called once.
  virtual bool Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Nothing when the file cannot be opened.
  virtual std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) = 0;
  // Creates the file, or empties an existing one. Nothing when it cannot.
  virtual std::unique_ptr<WritableFile> CreateForWriting(const std::string& path) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;

  // The disk of this machine.
  static FileSystem& Local();
};

}  // namespace platform
