/*
 * Checks that CopyFileToFolder copies whole files, and that a failed copy raises a FileError with
 * the exact text and leaves nothing in the target folder. Sizes are chosen around a chunk of 8192
 * bytes. The failures come from a FaultyEnv put in place by a ScopedEnv, with a new one for each
 * case so that the count starts again at 1.
 */
#include "platform/file_copy.h"

#include <errno.h>
#include <gtest/gtest.h>

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/platform/faulty_env.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// The pattern steps by 131 and wraps at a byte (7, 138, then 269 which becomes 13), so
// neighbouring bytes differ and a copy shifted by one byte shows.
std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + 7);
  return bytes;
}

// Passes only when a FileError with exactly this text is raised; an exception of another type is
// not caught here and fails the test that called.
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
  // An empty file, one byte, one byte either side of a full chunk, two exact chunks, and 24593
  // bytes, which end in a chunk of 17.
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
  // The added "." names the same folder by another text, so comparing the two paths as strings
  // would not reveal that source and target are one file. Opening the target for writing would
  // then empty the source.
  EXPECT_EQ(CopyFileToFolder(folder.File("doc.RTF"), folder.Path() + "."), folder.Path() + "./doc.RTF");
  EXPECT_EQ(ReadBytes(folder.File("doc.RTF")), Bytes(20000));
}

TEST(FileCopy, ReportsAMissingSourceAndAMissingFolder) {
  TempFolder source, target;
  ExpectFileError([&] { CopyFileToFolder(source.File("absent.RTF"), target.Path()); },
                  "Impossible d'ouvrir le fichier " + source.File("absent.RTF") + " : " + IoErrorText(ENOENT));
  WriteBytes(source.File("doc.RTF"), "x");
  // The missing folder is reported through the file that could not be created in it, not by its
  // own name.
  ExpectFileError([&] { CopyFileToFolder(source.File("doc.RTF"), target.File("Letters")); },
                  Ansi("Impossible de créer le fichier ") + target.File("Letters/doc.RTF") + " : " +
                      IoErrorText(ENOENT));
}

// A full disk, or a write cut short, at each chunk of the copy is an error
// that leaves no short copy; the same copy on a disk without fault is whole.
TEST(FileCopy, AFailedWriteIsAnErrorAndLeavesNoShortCopy) {
  using testing_support::FaultyEnv;
  TempFolder source, target;
  // 30000 is 3 * 8192 + 5424, hence the four writes. A short write lets 4096 bytes of a full chunk
  // through; in the last one, half of 5424 does not reach the next page, so nothing passes.
  WriteBytes(source.File("doc.RTF"), Bytes(30000));  // four chunks
  for (const FaultyEnv::Fault fault : {FaultyEnv::Fault::DiskFull, FaultyEnv::Fault::ShortWrite}) {
    for (int64_t write = 1; write <= 4; ++write) {
      SCOPED_TRACE(testing::Message() << "write " << write);
      FaultyEnv disk(fault, write);
      const ScopedEnv scope(disk);
      ExpectFileError([&] { CopyFileToFolder(source.File("doc.RTF"), target.Path()); },
                      Ansi("Erreur d'écriture dans le fichier ") + target.File("doc.RTF") + " : le disque est plein");
      EXPECT_FALSE(FileExists(target.File("doc.RTF")));
    }
  }
  // Without a fault it only counts. The four writes found at the end confirm that the loop above
  // struck each chunk of the copy.
  FaultyEnv roomy;
  const ScopedEnv scope(roomy);
  CopyFileToFolder(source.File("doc.RTF"), target.Path());
  EXPECT_EQ(ReadBytes(target.File("doc.RTF")), Bytes(30000));
  EXPECT_EQ(roomy.Writes(), 4);
}

// Every other call that fails names its file and what went wrong.
TEST(FileCopy, AFailedOpenOrReadNamesItsFile) {
  using testing_support::FaultyEnv;
  TempFolder source, target;
  WriteBytes(source.File("doc.RTF"), Bytes(10000));
  const std::string copy = target.File("doc.RTF");
  const std::string io = IoErrorText(EIO);
  // The numbers follow the order of the copy's calls: open the source, create the target, read,
  // write. A call added between them shifts the messages expected here.
  const struct {
    int64_t call;
    std::string message;
  } cases[] = {
      {1, "Impossible d'ouvrir le fichier " + source.File("doc.RTF") + " : " + io},
      {2, Ansi("Impossible de créer le fichier ") + copy + " : " + io},
      {3, "Erreur de lecture du fichier " + source.File("doc.RTF") + " : " + io},
      {4, Ansi("Erreur d'écriture dans le fichier ") + copy + " : " + io},
  };
  for (const auto& c : cases) {
    FaultyEnv disk(FaultyEnv::Fault::FailCall, c.call);
    const ScopedEnv scope(disk);
    ExpectFileError([&] { CopyFileToFolder(source.File("doc.RTF"), target.Path()); }, c.message);
    // For calls 3 and 4 the target was already created, so its absence shows that the copy removed
    // it.
    EXPECT_FALSE(FileExists(copy)) << c.call;
  }
}

}  // namespace
}  // namespace platform
