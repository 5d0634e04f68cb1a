/*
 * Checks reading and rewriting of a settings file in the Windows INI style. A SettingsFile loads
 * its file when constructed and never throws there: a missing file and an unreadable one both read
 * as empty, and the difference appears at the first write, which creates the one and refuses the
 * other. Writes are compared byte for byte with the expected file, because comments, blanks and
 * line ends have to survive. The last two tests plant a fault at each call in turn, first in the
 * loading and then in the writing.
 */
#include "platform/settings_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Holds the awkward cases together: blanks around keys and values, a key given twice, an empty
// value, numbers that do not convert, a line that is no setting, a section name with inner blanks
// and a section that occurs twice. Several tests compare against these exact bytes, so a change
// here moves their expectations too.
const char kGravotik[] =
    "; base settings\r\n"
    "[DBKERNEL]\r\n"
    "  dbtype =  1  \r\n"
    "DatabaseName=KESTRANE base\r\n"
    "BlobSize=3x00\r\n"
    "BlobsToCache=\r\n"
    "Big=99999999999\r\n"
    "DBType=0\r\n"
    "a line without an equals sign\r\n"
    "\r\n"
    "[ troubles ]\r\n"
    "InitBDESettings=-1\r\n"
    "[DataBases]\r\n"
    "DATA1=Consultations\r\n"
    "data2 = Ordonnances et prescriptions\r\n"
    "DATA3=Prescriptions\r\n"
    "Data2=again\r\n"
    "Cl\xE9=\xE9t\xE9\r\n"
    "[dbkernel]\r\n"
    "Alias=second section\r\n";

TEST(SettingsFile, ReadsByTheWindowsRules) {
  TempFolder folder;
  WriteBytes(folder.File("GRAVOTIK.VER"), kGravotik);
  const SettingsFile file(folder.File("GRAVOTIK.VER"));

  EXPECT_EQ(file.ReadInteger("DBKERNEL", "DBType", -1), 1);  // first of two, case and blanks ignored
  EXPECT_EQ(file.ReadString("dbkernel", "DATABASENAME", ""), "KESTRANE base");
  EXPECT_EQ(file.ReadString("DBKERNEL", "BlobsToCache", "x"), "");
  // An empty value is a value for ReadString, which returns "" and not the default, but no number
  // for ReadInteger, which falls back.
  EXPECT_EQ(file.ReadInteger("DBKERNEL", "BlobsToCache", 10000), 10000);
  // "3x00" is refused as a whole and not read as 3.
  EXPECT_EQ(file.ReadInteger("DBKERNEL", "BlobSize", 300), 300);
  EXPECT_EQ(file.ReadInteger("DBKERNEL", "Big", 7), 7);  // does not fit an int
  EXPECT_EQ(file.ReadString("DBKERNEL", "Alias", "none"), "none");  // only the first section counts
  EXPECT_EQ(file.ReadString("DBKERNEL", "ServerName", "dflt"), "dflt");
  EXPECT_EQ(file.ReadInteger("Troubles", "InitBDESettings", 5), -1);
  EXPECT_EQ(file.ReadString("Missing", "Key", "dflt"), "dflt");
  // Ignoring case covers Windows-1252 letters as well: C9 finds the key written with E9.
  EXPECT_EQ(file.ReadString("DataBases", "CL\xC9", ""), "\xE9t\xE9");
  EXPECT_TRUE(file.SectionExists("databases"));
  EXPECT_FALSE(file.SectionExists("Nothing"));

  const std::vector<std::string> keys = file.SectionKeys("DATABASES");
  // Keys come in file order with the file's own spelling. "Data2" repeats "data2" and is not
  // listed again; the value read below is likewise the first one's.
  EXPECT_EQ(keys, (std::vector<std::string>{"DATA1", "data2", "DATA3", "Cl\xE9"}));
  EXPECT_EQ(file.ReadString("DataBases", "DATA2", ""), "Ordonnances et prescriptions");
  EXPECT_TRUE(file.SectionKeys("Missing").empty());
}

TEST(SettingsFile, AMissingFileReadsAsEmpty) {
  TempFolder folder;
  const SettingsFile file(folder.File("EDITOR.INI"));
  // No file is no error: each read gives its default.
  EXPECT_EQ(file.ReadInteger("DBKERNEL", "DBType", -1), -1);
  EXPECT_TRUE(file.SectionKeys("DataBases").empty());
}

TEST(SettingsFile, WritesKeepEveryOtherLineAsItWas) {
  TempFolder folder;
  const std::string path = folder.File("GRAVOTIK.VER");
  WriteBytes(path, kGravotik);
  SettingsFile file(path);

  file.WriteInteger("TROUBLES", "initbdesettings", 0);  // rewritten in place
  std::string expected = kGravotik;
  // 18 is the length of "InitBDESettings=-1". The key keeps the spelling it has in the file, not
  // the lower case passed to the write.
  expected.replace(expected.find("InitBDESettings=-1"), 18, "InitBDESettings=0");
  EXPECT_EQ(ReadBytes(path), expected);

  file.WriteString("DBKERNEL", "ServerName", "srv");  // added after the section's last line
  // The + 2 steps over the CR LF that ends the section's last line, so the new key lands before
  // the blank line that separates it from the next section.
  expected.insert(expected.find("\r\n\r\n[ troubles ]") + 2, "ServerName=srv\r\n");
  EXPECT_EQ(ReadBytes(path), expected);

  file.WriteString("New", "Key", "v");  // section added at the end
  expected += "[New]\r\nKey=v\r\n";
  EXPECT_EQ(ReadBytes(path), expected);

  // A second object reads the disk again, so these values cannot come from the memory of the one
  // that wrote.
  const SettingsFile reread(path);
  EXPECT_EQ(reread.ReadInteger("Troubles", "InitBDESettings", -1), 0);
  EXPECT_EQ(reread.ReadString("DBKERNEL", "ServerName", ""), "srv");
  EXPECT_EQ(reread.ReadString("new", "key", ""), "v");
}

TEST(SettingsFile, WritingCreatesTheFileAndKeepsItsLineEnds) {
  TempFolder folder;
  SettingsFile created(folder.File("new.ini"));
  created.WriteInteger("Troubles", "InitBDESettings", 0);
  EXPECT_EQ(ReadBytes(folder.File("new.ini")), "[Troubles]\r\nInitBDESettings=0\r\n");

  WriteBytes(folder.File("unix.ini"), "[A]\nx=1");  // LF ends, no end on the last line
  SettingsFile unix(folder.File("unix.ini"));
  unix.WriteString("A", "y", "2");
  // The last line had no end: it gets one before the new line is added, and both follow the LF
  // already used in the file.
  EXPECT_EQ(ReadBytes(folder.File("unix.ini")), "[A]\nx=1\ny=2\n");
}

TEST(SettingsFile, AFileThatCannotBeWrittenRaisesAFileError) {
  TempFolder folder;
  // Constructing succeeds even though the folder is missing; the error belongs to the write.
  SettingsFile file(folder.File("missing-folder/GRAVOTIK.VER"));
  EXPECT_THROW(file.WriteInteger("Troubles", "InitBDESettings", 0), FileError);
}

// A file there that could not be read (its opening, its size or its reading
// failed) is never written over: the technician's settings would be lost.
TEST(SettingsFile, AFileThatCouldNotBeReadIsNeverRewritten) {
  using testing_support::FaultyEnv;
  TempFolder folder;
  const std::string path = folder.File("GRAVOTIK.VER");
  WriteBytes(path, kGravotik);
  for (int64_t call = 1; call <= 3; ++call) {
    FaultyEnv disk(FaultyEnv::Fault::FailCall, call);
    const ScopedEnv scope(disk);
    // Built inside the scope so that the fault strikes its loading; the assertion below makes sure
    // that it did.
    SettingsFile file(path);
    ASSERT_TRUE(disk.Injected()) << call;
    EXPECT_FALSE(file.SectionExists("DBKERNEL"));
    try {
      // The fault strikes one call only, so the disk works again by now. The refusal has to come
      // from the object remembering its failed load.
      file.WriteInteger("Troubles", "InitBDESettings", 0);
      ADD_FAILURE() << "written over after failed read " << call;
    } catch (const FileError& error) {
      EXPECT_EQ(error.what(), Ansi("Le fichier de réglages ") + path + Ansi(" n'a pas pu être lu (") + IoErrorText(EIO) +
                                  Ansi(") : il n'est pas réécrit, pour ne pas perdre les réglages qu'il contient. "
                                       "Vérifiez qu'il est lisible, puis recommencez."));
    }
    EXPECT_EQ(ReadBytes(path), kGravotik);
  }
}

// A write that fails at any of its calls leaves the file as it was, and no
// scratch file beside it.
TEST(SettingsFile, AFailedWriteLeavesTheFileAsItWas) {
  using testing_support::FaultyEnv;
  TempFolder folder;
  const std::string path = folder.File("GRAVOTIK.VER");
  WriteBytes(path, kGravotik);
  // Loaded before any fault is planted, so the faults below fall on the writing.
  SettingsFile file(path);
  // No call count is written down: the loop ends at the first write that finishes before reaching
  // the planted call.
  for (int64_t call = 1;; ++call) {
    FaultyEnv disk(FaultyEnv::Fault::FailCall, call);
    const ScopedEnv scope(disk);
    bool failed = false;
    try {
      file.WriteInteger("Troubles", "InitBDESettings", 0);
    } catch (const FileError& error) {
      failed = true;
      // rfind from position 0 tests that the message starts with this text; what follows depends
      // on the call that failed.
      EXPECT_EQ(std::string(error.what()).rfind(Ansi("Impossible d'écrire le fichier ") + path + " : ", 0), 0u);
    }
    // Has to come before the reads below, which make calls of their own and could set off a fault
    // that the write never met.
    if (!disk.Injected()) break;
    SCOPED_TRACE(call);
    // Once renamed, the new text is there whatever fails after.
    EXPECT_EQ(SettingsFile(path).ReadInteger("Troubles", "InitBDESettings", -1), failed ? -1 : 0);
    EXPECT_FALSE(FileExists(path + ".new"));
    // Puts -1 back, so that the next round can again tell the old file from the new.
    WriteBytes(path, kGravotik);
  }
  EXPECT_EQ(SettingsFile(path).ReadInteger("Troubles", "InitBDESettings", -1), 0);
}

}  // namespace
}  // namespace platform
