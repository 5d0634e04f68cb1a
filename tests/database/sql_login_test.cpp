// The SQL server login: its name from the program's settings, its password
// from the front end, and nowhere else.
#include "database/sql_login.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <cstdlib>

#include "engine/engine_error.h"
#include "platform/errors.h"
#include "tests/support/setup_fixture.h"

namespace database {
namespace {

using testing_support::EnvironmentGuard;
using testing_support::FixedPasswordSource;
using testing_support::kTestPassword;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// The same path goes through three states: no file, an entry with no value, then a real name. The
// first two both end in "sa", so a half-filled settings file behaves like a missing one.
TEST(SqlLogin, LoginNameComesFromTheProgramSettingsWithSaByDefault) {
  TempFolder folder;
  const std::string settings = folder.File("qnimport.ini");
  EXPECT_EQ(SqlLoginName(settings), "sa");
  WriteBytes(settings, "[SqlServer]\r\nLoginName=\r\n");
  EXPECT_EQ(SqlLoginName(settings), "sa");
  // Section and key are matched in any letter case, and the blanks around the equals sign are not
  // part of the name.
  WriteBytes(settings, "[sqlserver]\r\nloginname = praticien\r\n");
  EXPECT_EQ(SqlLoginName(settings), "praticien");

  EnvironmentGuard environment;
  environment.Set("QNIMPORT_SETTINGS", settings);
  EXPECT_EQ(ProgramSettingsPath(), settings);
  EXPECT_EQ(SqlLoginName(), "praticien");
  environment.Unset("QNIMPORT_SETTINGS");
  // The path is built from the variable alone. Nothing exists at this place, and only the
  // resulting text is compared.
  environment.Set("XDG_CONFIG_HOME", "/home/tech/.cfg");
  EXPECT_EQ(ProgramSettingsPath(), "/home/tech/.cfg/qnimport/qnimport.ini");
}

// Both sources are built before the variable changes, so the results show that the environment is
// read at each call and not at construction. The prompt is passed by pointer and has to outlive
// withPrompt.
TEST(SqlLogin, EnvironmentPasswordComesBeforeTheFrontEnd) {
  EnvironmentGuard environment;
  FixedPasswordSource prompt("from the prompt");
  EnvironmentPasswordSource withPrompt(&prompt);
  EnvironmentPasswordSource alone;

  environment.Unset("QNIMPORT_SQL_PASSWORD");
  EXPECT_EQ(withPrompt.SqlPassword("sa"), "from the prompt");
  // With no front end to fall back on, the answer is an empty optional and not an empty password.
  EXPECT_EQ(alone.SqlPassword("sa"), std::nullopt);

  environment.Set("QNIMPORT_SQL_PASSWORD", "from the environment");
  EXPECT_EQ(withPrompt.SqlPassword("sa"), "from the environment");
  // The single request dates from the first call; the password found in the environment was
  // returned without asking the prompt.
  EXPECT_TRUE(prompt.askedFor.size() == 1);
}

// The first call removes the variable, so a second call finds nothing and, with no fallback,
// returns nullopt. Code that needs the password twice has to keep the first answer.
TEST(SqlLogin, TheEnvironmentPasswordIsTakenOnceAndLeavesTheEnvironment) {
  EnvironmentGuard environment;
  environment.Set("QNIMPORT_SQL_PASSWORD", "x");
  EnvironmentPasswordSource source;
  EXPECT_EQ(source.SqlPassword("sa"), "x");
  EXPECT_EQ(std::getenv("QNIMPORT_SQL_PASSWORD"), nullptr);
  EXPECT_EQ(source.SqlPassword("sa"), std::nullopt);
}

class PasswordLeakTest : public testing_support::SetupFixture {};

// A set-up and a connection that fails: the password is in no message and
// in no file written around the run, and leaves the parameters afterwards.
TEST_F(PasswordLeakTest, PasswordAppearsInNoMessageAndNoFile) {
  WriteBytes(config_.File("qnimport.ini"), "[SqlServer]\r\nLoginName=praticien\r\n");
  WriteGravotik("[DBKERNEL]\r\nDBType=0\r\nDatabaseName=KESTRANE\r\nServerName=127.0.0.1\r\n");
  // Declared before db1, which is built on it, so that it is destroyed after it.
  const auto session = engine::CreateStandardSession();
  engine::Database db1(*session);
  ConnectionSetup& setup = NewSetup(*session);
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1));

  // Stays empty if Connect() does not throw, which makes the check for a non-empty message fail.
  // Without that check, the search for the password would pass on an empty text and prove nothing.
  std::string message;
  try {
    db1.Connect();
  } catch (const platform::Error& error) {
    message = error.what();
  }
  ForgetPassword(db1);

  EXPECT_FALSE(message.empty()) << "no SQL server listens here: the connection must fail";
  EXPECT_EQ(message.find(kTestPassword), std::string::npos) << message;
  for (const std::string& shown : notifier_.shown) EXPECT_EQ(shown.find(kTestPassword), std::string::npos);
  for (const std::string& param : db1.Params()) EXPECT_EQ(param.find(kTestPassword), std::string::npos);

  // Hidden files and subfolders are included, and contents are searched as raw bytes, so the
  // format of a file does not matter.
  for (const auto* folder : {&base_, &program_, &config_}) {
    QDirIterator files(QString::fromStdString(folder->Path()), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const std::string path = files.next().toStdString();
      EXPECT_EQ(ReadBytes(path).find(kTestPassword), std::string::npos) << path;
    }
  }
}

}  // namespace
}  // namespace database
