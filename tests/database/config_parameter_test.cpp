// The engine configuration file and the routines that read, write and
// repair its entries, on real files in a temporary folder.
#include "database/config_parameter.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "database/engine_settings_check.h"
#include "engine/engine_config.h"
#include "engine/engine_error.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/settings_file.h"
#include "tests/support/environment_guard.h"
#include "tests/support/test_files.h"

namespace database {
namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Builds both the files under test and the contents expected afterwards, so that a byte comparison
// also shows any change to the comment line, the empty NET DIR or the order of the lines. The
// language driver goes into both nodes.
std::string ConfigWith(const std::string& localShare, const std::string& maxFileHandles,
                       const std::string& langDriver) {
  return "; kept as written\n"
         "[\\SYSTEM\\INIT\\]\n"
         "LOCAL SHARE=" + localShare + "\n"
         "MAXFILEHANDLES=" + maxFileHandles + "\n"
         "LANGDRIVER=" + langDriver + "\n"
         "[\\DRIVERS\\PARADOX\\INIT\\]\n"
         "NET DIR=\n"
         "LANGDRIVER=" + langDriver + "\n";
}

// An alias in the file may carry a server password.
bool OwnerOnly(const std::string& path) {
  struct stat info {};
  // The mask leaves out the file type bits. A file that cannot be examined counts as not private.
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600;
}

// Errors of the lookup pass through as exceptions, so an empty result means an empty value and not
// a missing entry.
std::string Get(const std::string& entry, const std::string& configPath) {
  std::string value;
  GetConfigParameter(entry, value, configPath);
  return value;
}

TEST(EngineConfig, MissingFileIsCreatedWithDefaultsReadableByTheRoutines) {
  TempFolder folder;
  const std::string path = folder.Path() + "sub/engine.cfg";
  // This first read creates the "sub" folder and the file in it; the checks that follow rely on
  // it.
  EXPECT_EQ(Get("\\SYSTEM\\INIT\\;LOCAL SHARE", path), "FALSE");
  EXPECT_EQ(ReadBytes(path), engine::DefaultEngineConfigText());
  EXPECT_TRUE(OwnerOnly(path));
  EXPECT_EQ(Get("\\SYSTEM\\INIT\\;MAXFILEHANDLES", path), "48");
  EXPECT_EQ(Get("\\system\\init\\;LANGDRIVER", path), "ascii");  // node paths ignore case
  // Only the presence of the entry is checked, not its value.
  EXPECT_NO_THROW(Get("\\DRIVERS\\PARADOX\\INIT\\;LANGDRIVER", path));
}

TEST(EngineConfig, PathFollowsTheEnvironment) {
  testing_support::EnvironmentGuard environment;
  // The variables are tried in the order QNIMPORT_ENGINE_CONFIG, XDG_CONFIG_HOME, HOME, so each is
  // removed before the next can show its effect. The first is the whole path of the file, while
  // the other two name a folder under which the path is built.
  environment.Set("QNIMPORT_ENGINE_CONFIG", "/somewhere/engine.cfg");
  EXPECT_EQ(engine::EngineConfigPath(), "/somewhere/engine.cfg");
  environment.Unset("QNIMPORT_ENGINE_CONFIG");
  environment.Set("XDG_CONFIG_HOME", "/home/tech/.cfg");
  EXPECT_EQ(engine::EngineConfigPath(), "/home/tech/.cfg/qnimport/engine.cfg");
  environment.Unset("XDG_CONFIG_HOME");
  environment.Set("HOME", "/home/tech");
  EXPECT_EQ(engine::EngineConfigPath(), "/home/tech/.config/qnimport/engine.cfg");
}

TEST(ConfigParameter, EntryReferenceSplitsAtTheFirstSemicolonAndNamesMatchExactly) {
  TempFolder folder;
  const std::string path = folder.File("engine.cfg");
  // Two names that differ only in case stand side by side, and a third holds a semicolon. In
  // "\SYSTEM\INIT\;A;B" the first semicolon ends the node, which leaves "A;B" as the entry's name.
  WriteBytes(path, "[\\SYSTEM\\INIT\\]\nLOCAL SHARE=TRUE\nA;B=two\nlocal share=lower\n");
  EXPECT_EQ(Get("\\SYSTEM\\INIT\\;LOCAL SHARE", path), "TRUE");
  EXPECT_EQ(Get("\\SYSTEM\\INIT\\;A;B", path), "two");
  EXPECT_EQ(Get("\\SYSTEM\\INIT\\;local share", path), "lower");

  // With the lower-case entry gone, the same reference must fail rather than fall back on "LOCAL
  // SHARE".
  WriteBytes(path, "[\\SYSTEM\\INIT\\]\nLOCAL SHARE=TRUE\n");
  try {
    Get("\\SYSTEM\\INIT\\;local share", path);
    FAIL() << "an entry name in another case was found";
  } catch (const engine::EngineError& error) {
    EXPECT_STREQ(error.what(),
                 "\\SYSTEM\\INIT\\;local share entry was not found in configuration file");
  }
  EXPECT_THROW(Get("\\NO\\SUCH\\NODE\\;LOCAL SHARE", path), engine::EngineError);
}

TEST(ConfigParameter, ReferenceWithoutSemicolonFailsBeforeTheFileIsTouched) {
  TempFolder folder;
  const std::string path = folder.File("engine.cfg");
  const char kMessage[] =
      "Invalid parameter passed to function.  There must be a semi-colon delimited sting passed";
  try {
    Get("\\SYSTEM\\INIT\\LOCAL SHARE", path);
    FAIL();
  } catch (const engine::EngineError& error) {
    EXPECT_STREQ(error.what(), kMessage);
  }
  try {
    SetConfigParameter("LOCAL SHARE", "TRUE", path);
    FAIL();
  } catch (const engine::EngineError& error) {
    EXPECT_STREQ(error.what(), kMessage);
  }
  // Reading a missing file would have created it, so its absence shows that the reference is
  // checked first, for reading as for writing.
  EXPECT_FALSE(platform::FileExists(path));
}

TEST(ConfigParameter, OnlyTheFirst78EntriesOfANodeAreHandled) {
  TempFolder folder;
  const std::string path = folder.File("engine.cfg");
  std::string text = "[\\BIG\\]\n";
  // The node holds 80 entries, E1 to E80. E78 is the last one reached; E79 and E80 are in the file
  // yet are reported as not found, by the reader and the writer alike.
  for (int i = 1; i <= 80; ++i) text += "E" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  WriteBytes(path, text);
  EXPECT_EQ(Get("\\BIG\\;E78", path), "v78");
  EXPECT_THROW(Get("\\BIG\\;E79", path), engine::EngineError);
  EXPECT_THROW(SetConfigParameter("\\BIG\\;E80", "x", path), engine::EngineError);
}

TEST(ConfigParameter, SetWritesOnlyTheEntryAndKeepsEveryOtherLine) {
  TempFolder folder;
  const std::string path = folder.File("engine.cfg");
  // "ő" has no Windows-1252 byte: its line is written back as it was, and
  // the alias's file is that path, never "cab-?".
  const std::string alias = "[alias X]\nDRIVER=SQLITE\nDATABASE NAME=/data/cab-ő/base.sqlite\n";
  WriteBytes(path, ConfigWith("FALSE", "48", "ascii") + alias);
  SetConfigParameter("\\DRIVERS\\PARADOX\\INIT\\;LANGDRIVER", "intl", path);
  std::string expected = ConfigWith("FALSE", "48", "ascii") + alias;
  expected.replace(expected.rfind("LANGDRIVER=ascii"), 16, "LANGDRIVER=intl");
  EXPECT_EQ(ReadBytes(path), expected);
  const std::vector<engine::ConfigAlias> aliases = engine::EngineConfig::Load(path).Aliases();
  ASSERT_EQ(aliases.size(), 1u);
  // The DRIVER line is not among the alias's parameters.
  EXPECT_EQ(aliases[0].params, std::vector<std::string>{"DATABASE NAME=/data/cab-ő/base.sqlite"});
  EXPECT_TRUE(OwnerOnly(path));  // whatever it was before
  // No ".new" file may remain beside the configuration once the write is over.
  EXPECT_FALSE(platform::FileExists(path + ".new"));

  // A value is one 128-byte slot: at most 127 bytes.
  SetConfigParameter("\\SYSTEM\\INIT\\;LANGDRIVER", std::string(300, 'x'), path);
  EXPECT_EQ(Get("\\SYSTEM\\INIT\\;LANGDRIVER", path), std::string(127, 'x'));
}

// The three values put in the configuration before the call, then the three expected after it. The
// language driver stands for two entries, one in each node, which makes four corrections in all.
struct RepairCase {
  const char* name;
  const char* localShare;
  const char* maxFileHandles;
  const char* langDriver;
  const char* expectedLocalShare;
  const char* expectedMaxFileHandles;
  const char* expectedLangDriver;
};

class CheckBDESettingsRepair : public testing::TestWithParam<RepairCase> {};

TEST_P(CheckBDESettingsRepair, AppliesTheFourCorrectionsWhenRequested) {
  const RepairCase& c = GetParam();
  TempFolder base;
  const std::string config = base.File("engine.cfg");
  WriteBytes(config, ConfigWith(c.localShare, c.maxFileHandles, c.langDriver));
  // The value 1 is what requests the repair. It is read from GRAVOTIK.VER in the base folder, not
  // from the engine's configuration.
  WriteBytes(base.File("GRAVOTIK.VER"), "[Troubles]\r\nInitBDESettings=1\r\n");

  CheckBDESettings(base.Path(), config);
  EXPECT_EQ(ReadBytes(config),
            ConfigWith(c.expectedLocalShare, c.expectedMaxFileHandles, c.expectedLangDriver));
  // The request is still 1 afterwards, so a later call would check the settings again. The default
  // of -5 tells a lost entry from a kept one.
  EXPECT_EQ(platform::SettingsFile(base.File("GRAVOTIK.VER"))
                .ReadInteger("Troubles", "InitBDESettings", -5),
            1);
}

// "false" is corrected whatever its case, but "FALSE " with its blank is another value and stays.
// Handles are raised to 200 only from below: 199 becomes 200, while 255 is kept. A driver of
// "INTL" is rewritten in lower case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBDESettingsRepair,
    testing::Values(
        RepairCase{"all_wrong", "false", "48", "INTL", "TRUE", "200", "intl"},
        RepairCase{"blank_after_false_is_left", "FALSE ", "255", "intl", "FALSE ", "255", "intl"},
        RepairCase{"already_right", "TRUE", "200", "intl", "TRUE", "200", "intl"},
        RepairCase{"below_200", "TRUE", "199", "ascii", "TRUE", "200", "intl"}),
    [](const testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

TEST(CheckBDESettings, NoRequestYetWritesZeroAndLeavesTheEngineAlone) {
  // A missing file, -1 and a word that is no number all count as no request made yet. The empty
  // string here means that no GRAVOTIK.VER is written at all.
  for (const std::string& gravotik : {std::string(), std::string("[Troubles]\r\nInitBDESettings=-1\r\n"),
                                     std::string("[Troubles]\r\nInitBDESettings=oui\r\n")}) {
    TempFolder base;
    const std::string config = base.File("engine.cfg");
    WriteBytes(config, ConfigWith("FALSE", "48", "ascii"));
    if (!gravotik.empty()) WriteBytes(base.File("GRAVOTIK.VER"), gravotik);

    CheckBDESettings(base.Path(), config);
    // Read as text with an empty default, so that neither a missing entry nor "oui" left in place
    // could pass for the 0 that must have been written.
    EXPECT_EQ(platform::SettingsFile(base.File("GRAVOTIK.VER"))
                  .ReadString("Troubles", "InitBDESettings", ""),
              "0");
    CheckBDESettings(base.Path(), config);  // finds 0: nothing to do
    EXPECT_EQ(ReadBytes(config), ConfigWith("FALSE", "48", "ascii"));
  }
}

TEST(CheckBDESettings, OtherRequestsDoNothing) {
  // 0 is a request already settled and 2 is an unknown one. In both cases GRAVOTIK.VER must also
  // keep its exact bytes, so 2 is not reset to 0.
  for (const char* request : {"0", "2"}) {
    TempFolder base;
    const std::string config = base.File("engine.cfg");
    WriteBytes(config, ConfigWith("FALSE", "48", "ascii"));
    const std::string gravotik = std::string("[Troubles]\r\nInitBDESettings=") + request + "\r\n";
    WriteBytes(base.File("GRAVOTIK.VER"), gravotik);
    CheckBDESettings(base.Path(), config);
    EXPECT_EQ(ReadBytes(config), ConfigWith("FALSE", "48", "ascii"));
    EXPECT_EQ(ReadBytes(base.File("GRAVOTIK.VER")), gravotik);
  }
}

TEST(CheckBDESettings, FileHandlesThatAreNoNumberRaiseAConversionError) {
  TempFolder base;
  const std::string config = base.File("engine.cfg");
  WriteBytes(config, ConfigWith("FALSE", "beaucoup", "ascii"));
  WriteBytes(base.File("GRAVOTIK.VER"), "[Troubles]\r\nInitBDESettings=1\r\n");
  // The corrections are written one at a time, not as a whole: LOCAL SHARE is already saved when
  // "beaucoup" fails to convert, and it stays corrected after the exception.
  EXPECT_THROW(CheckBDESettings(base.Path(), config), platform::ConversionError);
  EXPECT_EQ(Get("\\SYSTEM\\INIT\\;LOCAL SHARE", config), "TRUE");  // corrected before
}

TEST(CheckBDESettings, MissingEntryRaisesTheNotFoundError) {
  TempFolder base;
  const std::string config = base.File("engine.cfg");
  // LOCAL SHARE is present and right, so the check gets past it. MAXFILEHANDLES and LANGDRIVER are
  // both missing, and the error names the first because it is looked up first.
  WriteBytes(config, "[\\SYSTEM\\INIT\\]\nLOCAL SHARE=TRUE\n");
  WriteBytes(base.File("GRAVOTIK.VER"), "[Troubles]\r\nInitBDESettings=1\r\n");
  try {
    CheckBDESettings(base.Path(), config);
    FAIL();
  } catch (const engine::EngineError& error) {
    EXPECT_STREQ(error.what(),
                 "\\SYSTEM\\INIT\\;MAXFILEHANDLES entry was not found in configuration file");
  }
}

}  // namespace
}  // namespace database
