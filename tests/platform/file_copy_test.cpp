#include "platform/file_copy.h"

#include <gtest/gtest.h>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/platform/test_files.h"

namespace platform {
namespace {

using testing_files::ReadBytes;
using testing_files::TempFolder;
using testing_files::WriteBytes;

std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + 7);
  return bytes;
}

void ExpectFileError(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no error raised, expected: " << message;
  } catch (const FileError& error) {
    EXPECT_EQ(error.what(), message);
  }
}

TEST(FileCopy, CopiesWholeFilesOfEverySizeAroundTheChunk) {
  TempFolder source, target;
  for (size_t size : {0, 1, 8191, 8192, 8193, 16384, 3 * 8192 + 17}) {
    const std::string bytes = Bytes(size);
    WriteBytes(source.File("doc.RTF"), bytes);
    EXPECT_EQ(CopyFileToFolder(source.File("doc.RTF"), target.Path()), target.File("doc.RTF"));
    EXPECT_EQ(ReadBytes(target.File("doc.RTF")), bytes) << size;  // also replaces the last copy
  }
  EXPECT_EQ(ReadBytes(source.File("doc.RTF")), Bytes(3 * 8192 + 17));
}

TEST(FileCopy, AFileCopiedOntoItselfStaysWhole) {
  TempFolder folder;
  WriteBytes(folder.File("doc.RTF"), Bytes(20000));
  EXPECT_EQ(CopyFileToFolder(folder.File("doc.RTF"), folder.Path() + "."), folder.Path() + "./doc.RTF");
  EXPECT_EQ(ReadBytes(folder.File("doc.RTF")), Bytes(20000));
}

TEST(FileCopy, ReportsAMissingSourceAndAMissingFolder) {
  TempFolder source, target;
  ExpectFileError([&] { CopyFileToFolder(source.File("absent.RTF"), target.Path()); },
                  "Impossible d'ouvrir le fichier " + source.File("absent.RTF"));
  WriteBytes(source.File("doc.RTF"), "x");
  ExpectFileError([&] { CopyFileToFolder(source.File("doc.RTF"), target.File("Letters")); },
                  Ansi("Impossible de créer le fichier ") + target.File("Letters/doc.RTF"));
}

// The local disk, except that it fills up after `capacity` bytes written.
class FullDisk : public FileSystem {
 public:
  explicit FullDisk(size_t capacity) : capacity_(capacity) {}

  std::unique_ptr<ReadableFile> OpenForReading(const std::string& path) override {
    return FileSystem::Local().OpenForReading(path);
  }
  std::unique_ptr<WritableFile> CreateForWriting(const std::string& path) override {
    auto file = FileSystem::Local().CreateForWriting(path);
    return file ? std::make_unique<LimitedFile>(std::move(file), capacity_) : nullptr;
  }
  bool DeleteFile(const std::string& path) override { return FileSystem::Local().DeleteFile(path); }

 private:
  class LimitedFile : public WritableFile {
   public:
    LimitedFile(std::unique_ptr<WritableFile> file, size_t room) : file_(std::move(file)), room_(room) {}
    bool Write(const char* data, size_t size) override {
      const size_t written = std::min(size, room_);
      room_ -= written;
      return file_->Write(data, written) && written == size;
    }
    bool Close() override { return file_->Close(); }

   private:
    std::unique_ptr<WritableFile> file_;
    size_t room_;
  };

  size_t capacity_;
};

TEST(FileCopy, AFullDiskIsAnErrorAndLeavesNoShortCopy) {
  TempFolder source, target;
  WriteBytes(source.File("doc.RTF"), Bytes(30000));
  for (size_t capacity : {0, 100, 8192, 20000}) {
    FullDisk disk(capacity);
    ExpectFileError([&] { CopyFileToFolder(source.File("doc.RTF"), target.Path(), disk); },
                    Ansi("Erreur d'écriture dans le fichier ") + target.File("doc.RTF"));
    EXPECT_FALSE(FileExists(target.File("doc.RTF"))) << capacity;
  }
  FullDisk roomy(30000);
  CopyFileToFolder(source.File("doc.RTF"), target.Path(), roomy);
  EXPECT_EQ(ReadBytes(target.File("doc.RTF")), Bytes(30000));
}

}  // namespace
}  // namespace platform
