/*
 * Checks the file functions against real folders: the tests that write to disk each make their own
 * TempFolder, fill it with files, often under awkward names, and compare what the functions answer
 * with what the folder holds. The disk tells letter case apart and accepts names that are not
 * valid UTF-8, while the lookups ignore case and must give back the spelling found on disk. The
 * tests therefore need a file system that does the same, as those of Linux usually do.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/path_text.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// The separator added is a slash, but a final backslash counts as one too and is left as it is.
// The empty name stays empty: with a slash added it would become the root.
TEST(Files, AddBackslashEndsAFolderWithOneSeparator) {
  EXPECT_EQ(AddBackslash("/data/export"), "/data/export/");
  EXPECT_EQ(AddBackslash("/data/export/"), "/data/export/");
  EXPECT_EQ(AddBackslash("C:\\Export\\"), "C:\\Export\\");
  EXPECT_EQ(AddBackslash("/"), "/");
  EXPECT_EQ(AddBackslash(""), "");
}

TEST(Files, TestsDeletesAndRenames) {
  TempFolder folder;
  const std::string file = folder.File("a.txt");
  WriteBytes(file, "x");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_TRUE(DirectoryExists(folder.Path()));
  EXPECT_FALSE(FileExists(folder.Path()));

  WriteBytes(folder.File("b.txt"), "b");
  EXPECT_FALSE(RenameFile(file, folder.File("b.txt")));  // never replaces
  // The refused rename left both files alone: the target still reads "b", and the source is still
  // there for the next rename.
  EXPECT_EQ(ReadBytes(folder.File("b.txt")), "b");
  EXPECT_TRUE(RenameFile(file, folder.File("c.txt")));
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(ReadBytes(folder.File("c.txt")), "x");

  EXPECT_TRUE(DeleteFile(folder.File("c.txt")));
  // A file already gone gives false, not an exception, and so does a folder.
  EXPECT_FALSE(DeleteFile(folder.File("c.txt")));
  EXPECT_FALSE(DeleteFile(folder.Path()));
}

TEST(Files, PathsAreTheFileSystemsNamesWhateverTheyHold) {
  TempFolder folder;
  WriteBytes(folder.File("Lettre déjà.RTF"), "x");
  // The bytes E9 and E0 are é and à in Windows-1252; PathName has to turn them into the UTF-8
  // spelling under which the file was written.
  EXPECT_TRUE(FileExists(folder.File(PathName("Lettre d\xE9j\xE0.RTF"))));  // a Windows-1252 name

  // "ő" has no Windows-1252 byte: the folder is "cab-ő", never "cab-?",
  // though a message shows it so.
  const std::string accented = folder.File("cab-ő");
  // A decoy that stays empty: a lookup that passed the accented name through Windows-1252 would
  // land here and miss the file.
  CreateDirectories(folder.File("cab-?"));
  CreateDirectories(accented + "/Letters");
  WriteBytes(accented + "/GLB PATIENT.TXT", "patients");
  EXPECT_TRUE(DirectoryExists(accented + "/Letters"));
  EXPECT_EQ(FindFileIgnoringCase(accented, "GLB PATIENT.txt"), accented + "/GLB PATIENT.TXT");
  EXPECT_FALSE(FindFileIgnoringCase(folder.File("cab-?"), "GLB PATIENT.txt"));
  EXPECT_EQ(CanonicalPath(accented + "/Letters/.."), CanonicalPath(accented));
  // Only the shown form loses the difference. Two separate folders read alike in it, so a shown
  // path cannot serve to open anything.
  EXPECT_EQ(ShownPath(accented), ShownPath(folder.File("cab-?")));
}

TEST(Files, CreatesFoldersWithTheirParents) {
  TempFolder folder;
  const std::string deep = folder.File("a/b/c");
  CreateDirectories(deep);
  EXPECT_TRUE(DirectoryExists(deep));
  CreateDirectories(deep);  // already there: fine
  WriteBytes(folder.File("file"), "x");
  // A plain file stands where a parent folder is needed, and that failure is thrown.
  EXPECT_THROW(CreateDirectories(folder.File("file/sub")), FileError);
}

TEST(Files, FindsAFileOfWindowsOriginWithoutRegardToCase) {
  TempFolder folder;
  WriteBytes(folder.File("GLB PATIENT.TXT"), "upper");
  EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "GLB PATIENT.txt"), folder.File("GLB PATIENT.TXT"));
  // Here a whole path goes in and its last part takes the spelling on disk. When nothing matches,
  // as with "GLB MEDECIN.txt" below, the path comes back as it was given.
  EXPECT_EQ(ResolveFileName(folder.File("glb patient.txt")), folder.File("GLB PATIENT.TXT"));
  EXPECT_FALSE(FindFileIgnoringCase(folder.Path(), "GLB MEDECIN.txt"));
  EXPECT_EQ(ResolveFileName(folder.File("GLB MEDECIN.txt")), folder.File("GLB MEDECIN.txt"));

  WriteBytes(folder.File("GLB PATIENT.txt"), "exact");
  // Two files now match when case is ignored, and the exact spelling has to win.
  EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "GLB PATIENT.txt"), folder.File("GLB PATIENT.txt"));

  WriteBytes(folder.File("R\xC9SUM\xC9.txt"), "x");  // not UTF-8 on purpose: ignored or found, never a crash
  WriteBytes(folder.File("RÉSUMÉ.TXT"), "accents");
  // Ignoring case has to cover accented letters as well: in UTF-8, é is C3 A9 and É is C3 89, so
  // folding ASCII letters alone would miss this file.
  EXPECT_EQ(FindFileIgnoringCase(folder.Path(), "résumé.txt"), folder.File("RÉSUMÉ.TXT"));
  EXPECT_FALSE(FindFileIgnoringCase(folder.File("missing"), "x.txt"));
  ::unlink(folder.File("R\xC9SUM\xC9.txt").c_str());  // a name the folder's removal cannot spell

  // Only regular files: a pipe or a dangling link is no file to read.
  ASSERT_EQ(::mkfifo(folder.File("ORD PRESCRIPTION.TXT").c_str(), 0600), 0);
  // Opening a pipe for reading normally waits until something writes to it, so taking it for an
  // export file could hang the caller.
  EXPECT_FALSE(FindFileIgnoringCase(folder.Path(), "ORD PRESCRIPTION.txt"));
  ASSERT_EQ(::symlink("nowhere", folder.File("LIN LIENS.TXT").c_str()), 0);
  EXPECT_FALSE(FindFileIgnoringCase(folder.Path(), "LIN LIENS.txt"));
  ::unlink(folder.File("ORD PRESCRIPTION.TXT").c_str());
  ::unlink(folder.File("LIN LIENS.TXT").c_str());
}

TEST(Files, FindsEveryFileThatDiffersOnlyInCase) {
  TempFolder folder;
  WriteBytes(folder.File("lettre.rtf"), "lower");
  WriteBytes(folder.File("Lettre.RTF"), "exact");
  CreateDirectories(folder.File("LETTRE.Rtf"));  // a folder: not a file
  // The vectors are compared in order, so "Lettre.RTF" must come first although it was written
  // second.
  EXPECT_EQ(FindFilesIgnoringCase(folder.Path(), "Lettre.RTF"),
            (std::vector<std::string>{folder.File("Lettre.RTF"), folder.File("lettre.rtf")}));

  WriteBytes(folder.File("Lettre é.rtf"), "utf-8 on disk");
  EXPECT_EQ(FindFilesIgnoringCase(folder.Path(), "LETTRE É.RTF"),
            (std::vector<std::string>{folder.File("Lettre é.rtf")}));
  // Names the program could not open by its own spelling of them.
  WriteBytes(folder.File("R\xC9SUM\xC9.rtf"), "not UTF-8");
  WriteBytes(folder.File("Lettre ŝ.rtf"), "not in Windows-1252");
  // The question mark is an ordinary character here, neither a wildcard nor a match for a letter
  // that could not be converted.
  EXPECT_TRUE(FindFilesIgnoringCase(folder.Path(), "R?SUM?.rtf").empty());
  EXPECT_TRUE(FindFilesIgnoringCase(folder.Path(), "r\xE9sum\xE9.rtf").empty());
  EXPECT_TRUE(FindFilesIgnoringCase(folder.Path(), "Lettre ?.rtf").empty());
  // The é above is found in the other case, but ŝ has no Windows-1252 byte, and a file with such a
  // name is left out of the results.
  EXPECT_TRUE(FindFilesIgnoringCase(folder.Path(), "LETTRE Ŝ.RTF").empty());
  EXPECT_TRUE(FindFilesIgnoringCase(folder.File("missing"), "lettre.rtf").empty());
  ::unlink(folder.File("R\xC9SUM\xC9.rtf").c_str());  // a name the folder's removal cannot spell
}

TEST(Files, KnowsWhenTwoPathsAreOneFile) {
  TempFolder folder;
  WriteBytes(folder.File("a"), "x");
  // This spelling relies on folder.Path() ending with a separator. The two strings differ, yet
  // lead to one file.
  EXPECT_TRUE(IsSameFile(folder.File("a"), folder.Path() + "./a"));
  WriteBytes(folder.File("b"), "x");
  // Equal content does not make two files one: both hold "x".
  EXPECT_FALSE(IsSameFile(folder.File("a"), folder.File("b")));
  EXPECT_FALSE(IsSameFile(folder.File("a"), folder.File("missing")));
}

TEST(Files, ProgramDirectoryHoldsTheRunningProgram) {
  const std::string directory = ProgramDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_NE(directory.back(), '/');
  // Ties the test to the name of its executable: built under a name other than platform_tests, it
  // fails here.
  EXPECT_TRUE(FileExists(AddBackslash(directory) + "platform_tests"));
}

}  // namespace
}  // namespace platform
