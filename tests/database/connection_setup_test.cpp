// Setting up DB1 from a base folder: which flavour, which alias, which
// parameters, and what the Paradox set-up does to the folders around it.
#include "database/connection_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/engine_config.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/settings_file.h"
#include "tests/support/postgres_server.h"
#include "tests/support/setup_fixture.h"

namespace database {
namespace {

using testing_support::kTestPassword;
using testing_support::ReadBytes;
using testing_support::SetupFixture;
using testing_support::WriteBytes;
using Params = std::vector<std::string>;

// Sets up DB1 from throwaway folders and checks what InitDatabase leaves in the setup object, the
// engine session, the database parameters and the disk. Each test first writes the inputs: empty
// table files, GRAVOTIK.VER in the base folder, and qnimport.ini or engine.cfg in the
// configuration folder. It then calls InitDatabase and compares the results. Several tests call
// InitDatabase again on the same setup object after changing those inputs, because settings are
// read on each call while the database mode is remembered. The live tests at the end go further
// and open real connections through the aliases.
class ConnectionSetupTest : public SetupFixture {
 protected:
  engine::Session session_;
  engine::Database db1_{session_};
};

// The files are empty, so the answer rests on the names alone, not on the contents of the tables.
TEST(IsParadoxBase, NeedsTheFiveTablesInAnyLetterCase) {
  testing_support::TempFolder base;
  const char* names[] = {"METATABLE.db", "MetaField.DB", "tablelink.db", "Patients.db", "medecins.DB"};
  for (const char* name : names) {
    // Checked before each write, so the last pass asserts that four names out of five are still
    // not enough.
    EXPECT_FALSE(IsParadoxBase(base.Path())) << "before " << name;
    WriteBytes(base.File(name), "");
  }
  EXPECT_TRUE(IsParadoxBase(base.Path()));
  platform::CreateDirectories(base.File("sub"));
  // The tables lie one level up, in the parent folder, and must not count for the folder below it.
  EXPECT_FALSE(IsParadoxBase(base.File("sub/")));
}

TEST(DeleteFileIfExists, TrueWhenGoneOrNeverThere) {
  testing_support::TempFolder folder;
  WriteBytes(folder.File("PARADOX.LCK"), "x");
  EXPECT_TRUE(DeleteFileIfExists(folder.File("PARADOX.LCK")));
  EXPECT_FALSE(platform::FileExists(folder.File("PARADOX.LCK")));
  // The second call finds no file and still returns true: the result means that the file is not
  // there now, not that this call removed one.
  EXPECT_TRUE(DeleteFileIfExists(folder.File("PARADOX.LCK")));
}

TEST_F(ConnectionSetupTest, ParadoxBaseWithoutSettingsUsesTheBuiltInParadoxAlias) {
  MakeParadoxFiles();
  ConnectionSetup& setup = NewSetup(session_);
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));

  EXPECT_FALSE(setup.IsSqlBase());
  EXPECT_EQ(setup.DatabaseMode(), 1);
  EXPECT_EQ(setup.TargetDatabaseName(), "VelorinDB_Paradox");
  EXPECT_EQ(db1_.DatabaseName(), "VelorinDB_Paradox");
  // No Alias setting was given, so the alias name stays empty and the database is reached by the
  // built-in name, with the folder passed as PATH.
  EXPECT_EQ(db1_.AliasName(), "");
  EXPECT_EQ(db1_.Params(), Params{"PATH=" + base_.Path()});
  const engine::Alias* alias = session_.FindAlias("VelorinDB_Paradox");
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(alias->driver, "PARADOX");

  // The network control folder is created in the base, the private folder is
  // the program's, and the base's repair request is answered with 0.
  EXPECT_TRUE(platform::DirectoryExists(base_.File("NetWork")));
  EXPECT_EQ(session_.NetFileDir(), base_.File("NetWork/"));
  EXPECT_EQ(session_.PrivateDir(), program_.Path());
  // The default passed here is an empty string, so a key that was never written could not pass for
  // the expected 0.
  EXPECT_EQ(platform::SettingsFile(base_.File("GRAVOTIK.VER")).ReadString("Troubles", "InitBDESettings", ""),
            "0");
  EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(ConnectionSetupTest, FolderWithoutTablesOrSettingsDefinesNoDatabase) {
  ConnectionSetup& setup = NewSetup(session_);
  EXPECT_FALSE(setup.InitDatabase(base_.Path(), db1_));
  // The folder counts as an SQL base merely because the tables are absent. The flag is set even
  // though the set-up failed and left no target name, no alias and no password request.
  EXPECT_TRUE(setup.IsSqlBase());
  EXPECT_EQ(setup.TargetDatabaseName(), "");
  EXPECT_FALSE(session_.IsAlias("VelorinDB_MSSQL"));
  EXPECT_TRUE(passwords_.askedFor.empty());
}

// DBType 0, and any value other than -1 and 1 at program start, set up the
// SQL server from DatabaseName and ServerName, whatever the folder holds.
TEST_F(ConnectionSetupTest, SqlServerSetUpGivesTheSevenParametersInOrder) {
  for (const char* dbType : {"0", "2"}) {
    SCOPED_TRACE(dbType);
    MakeParadoxFiles();
    WriteBytes(config_.File("qnimport.ini"), "[SqlServer]\r\nLoginName=praticien\r\n");
    WriteGravotik(std::string("[DBKERNEL]\r\nDBType=") + dbType +
                  "\r\nDatabaseName=KESTRANE\r\nServerName=SRV\\CABINET\r\nBlobSize=512\r\n");
    // Each pass needs its own session and setup object. A mode already decided is kept for an
    // unknown DBType, so reusing the object would not show that 2 leads to the SQL server from a
    // fresh start. A reused session would already hold the alias from the first pass.
    engine::Session session;
    engine::Database db1(session);
    ConnectionSetup& setup = NewSetup(session);
    ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1));

    EXPECT_FALSE(setup.IsSqlBase());  // the tables decide this one
    // The mode follows DBType and differs here from IsSqlBase, which looks at the folder. Callers
    // must not derive one from the other.
    EXPECT_EQ(setup.DatabaseMode(), 0);
    EXPECT_EQ(setup.TargetDatabaseName(), "VelorinDB_MSSQL");
    EXPECT_EQ(db1.Params(), (Params{"USER NAME=praticien", std::string("PASSWORD=") + kTestPassword,
                                    "BLOB SIZE=512", "BLOBS TO CACHE=10000", "DATABASE NAME=KESTRANE",
                                    "SERVER NAME=SRV\\CABINET", "LANGDRIVER=BLLT1FR0"}));
    const engine::Alias* alias = session.FindAlias("VelorinDB_MSSQL");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->driver, "MSSQL");
    // The alias gets four of the seven parameters. The password, database name and server name are
    // given to the database only, so the shared alias never carries the password.
    EXPECT_EQ(alias->params, (Params{"USER NAME=praticien", "BLOB SIZE=512", "BLOBS TO CACHE=10000",
                                     "LANGDRIVER=BLLT1FR0"}));
    EXPECT_EQ(passwords_.askedFor.back(), "praticien");
    // The Paradox set-up did not run: no network control folder.
    EXPECT_FALSE(platform::DirectoryExists(base_.File("NetWork")));

    // The other parameters stay; the loop searches the whole text of each one, name and value, for
    // a remaining PASSWORD.
    ForgetPassword(db1);
    for (const std::string& param : db1.Params()) EXPECT_EQ(param.find("PASSWORD"), std::string::npos);
  }
}

TEST_F(ConnectionSetupTest, TheCertificateFileOfTheSettingsChecksTheSqlServersIdentity) {
  WriteGravotik("[DBKERNEL]\r\nDBType=0\r\nDatabaseName=KESTRANE\r\nServerName=SRV\r\n");
  ConnectionSetup& setup = NewSetup(session_);
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  EXPECT_TRUE(setup.ServerIdentityUnchecked());

  WriteBytes(config_.File("qnimport.ini"), "[SqlServer]\r\nCertificateFile=/etc/ssl/cabinet.pem\r\n");
  // The same object is set up again with GRAVOTIK.VER unchanged, so the flag must be worked out
  // anew on every call and not kept from the first one.
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  EXPECT_FALSE(setup.ServerIdentityUnchecked());
  // The certificate parameter is added at the end, which leaves the order of the parameters before
  // it undisturbed.
  EXPECT_EQ(db1_.Params().back(), "CA FILE=/etc/ssl/cabinet.pem");

  // A Paradox base has no server to check.
  WriteGravotik("[DBKERNEL]\r\nDBType=1\r\n");
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  EXPECT_FALSE(setup.ServerIdentityUnchecked());
}

TEST_F(ConnectionSetupTest, SqlServerSetUpFallsBackOnTheAliasOrFails) {
  // DatabaseName without ServerName is not enough to address a server, so the alias is used
  // instead and DB1 gets no parameters of its own.
  WriteGravotik("[DBKERNEL]\r\nDBType=0\r\nDatabaseName=KESTRANE\r\nAlias=CABINET\r\n");
  ConnectionSetup& setup = NewSetup(session_);
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  EXPECT_EQ(db1_.AliasName(), "CABINET");
  EXPECT_EQ(db1_.DatabaseName(), "CABINET");
  EXPECT_TRUE(db1_.Params().empty());

  // The opposite half: ServerName without DatabaseName, and this time no alias to fall back on, so
  // there is nothing to connect to and the set-up fails.
  WriteGravotik("[DBKERNEL]\r\nDBType=0\r\nServerName=SRV\r\n");
  EXPECT_FALSE(setup.InitDatabase(base_.Path(), db1_));
}

TEST_F(ConnectionSetupTest, ModeDecidedOnceIsKeptForAnUnknownDBType) {
  WriteGravotik("[DBKERNEL]\r\nDBType=1\r\n");
  ConnectionSetup& setup = NewSetup(session_);
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  EXPECT_EQ(setup.DatabaseMode(), 1);
  EXPECT_TRUE(setup.IsSqlBase());  // no tables in the folder

  // On a fresh object 7 would choose the SQL server, as 2 does above. Here mode 1 was decided by
  // the first call, so D and S are ignored and DB1 keeps its PATH parameter.
  WriteGravotik("[DBKERNEL]\r\nDBType=7\r\nDatabaseName=D\r\nServerName=S\r\n");
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  EXPECT_EQ(setup.DatabaseMode(), 1);
  EXPECT_EQ(db1_.Params(), Params{"PATH=" + base_.Path()});
}

TEST_F(ConnectionSetupTest, ParadoxSetUpWithAliasClearsLockFilesAndAddsNoPath) {
  WriteGravotik("[DBKERNEL]\r\nDBType=1\r\nAlias=CABINET\r\n");
  // Locks are placed in both the base folder and the program's folder, since the latter serves as
  // the engine's private folder and must be cleared too.
  for (const auto& folder : {&base_, &program_}) {
    WriteBytes(folder->File("PDOXUSRS.LCK"), "lock");
    WriteBytes(folder->File("paradox.lck"), "lock");
  }
  // Guards against clearing by extension: a lock file with another name has to survive.
  WriteBytes(base_.File("Other.LCK"), "kept");

  ConnectionSetup& setup = NewSetup(session_);
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  EXPECT_EQ(db1_.AliasName(), "CABINET");
  EXPECT_EQ(db1_.DatabaseName(), "CABINET");
  EXPECT_TRUE(db1_.Params().empty());
  // With an alias named in the settings, the built-in one is not defined at all.
  EXPECT_FALSE(session_.IsAlias("VelorinDB_Paradox"));
  for (const auto& folder : {&base_, &program_}) {
    EXPECT_FALSE(platform::FileExists(folder->File("PDOXUSRS.LCK")));
    EXPECT_FALSE(platform::FileExists(folder->File("paradox.lck")));
  }
  EXPECT_TRUE(platform::FileExists(base_.File("Other.LCK")));
}

TEST_F(ConnectionSetupTest, NetworkControlFolder) {
  // An existing folder: its control file is removed and it is used.
  platform::CreateDirectories(base_.File("NetWork"));
  WriteBytes(base_.File("NetWork/PDOXUSRS.NET"), "net");
  WriteGravotik("[DBKERNEL]\r\nDBType=1\r\n");
  ASSERT_TRUE(NewSetup(session_).InitDatabase(base_.Path(), db1_));
  EXPECT_FALSE(platform::FileExists(base_.File("NetWork/PDOXUSRS.NET")));
  EXPECT_EQ(session_.NetFileDir(), base_.File("NetWork/"));

  // A file named NetWork: the folder cannot be created, the base folder is used.
  testing_support::TempFolder other;
  WriteBytes(other.File("NetWork"), "not a folder");
  WriteBytes(other.File("GRAVOTIK.VER"), "[DBKERNEL]\r\nDBType=1\r\n");
  // A fresh session is used because session_ already holds the network folder from the first half,
  // which could hide a set-up that assigned nothing.
  engine::Session session;
  engine::Database db1(session);
  ASSERT_TRUE(NewSetup(session).InitDatabase(other.Path(), db1));
  EXPECT_EQ(session.NetFileDir(), other.Path());
  // Falling back on the base folder is silent: the set-up succeeds and the user is told nothing.
  EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(ConnectionSetupTest, AppServerPathIsCreatedBelowTheBase) {
  // The setting uses a backslash as separator, yet both levels must come out as nested folders on
  // any platform.
  WriteGravotik("[DBKERNEL]\r\nDBType=1\r\nAppServerPath=Serveur\\Partage\r\n");
  ASSERT_TRUE(NewSetup(session_).InitDatabase(base_.Path(), db1_));
  EXPECT_TRUE(platform::DirectoryExists(base_.File("Serveur/Partage")));

  // A folder that cannot be created makes the set-up fail.
  WriteBytes(base_.File("Bloque"), "a file in the way");
  WriteGravotik("[DBKERNEL]\r\nDBType=1\r\nAppServerPath=Bloque/Dessous\r\n");
  EXPECT_FALSE(setup_->InitDatabase(base_.Path(), db1_));

  // A folder that climbs out of the base is refused, saying so, before
  // anything is created or cleared.
  for (const char* outside : {"../../Dehors", "..\\..\\Dehors", "Sous/../../Dehors", "./.."}) {
    SCOPED_TRACE(outside);
    WriteGravotik(std::string("[DBKERNEL]\r\nDBType=1\r\nAppServerPath=") + outside + "\r\n");
    EXPECT_FALSE(setup_->InitDatabase(base_.Path(), db1_));
    // The literal goes through Ansi because the accented failure text is held in the ANSI encoding
    // and would not match the source bytes.
    EXPECT_NE(setup_->FileFailure().find(platform::Ansi("mène hors du dossier de la base")), std::string::npos)
        << setup_->FileFailure();
    EXPECT_FALSE(platform::DirectoryExists(base_.File("../../Dehors")));
    EXPECT_FALSE(platform::DirectoryExists(base_.File("../Dehors")));
  }
  // Two dots alone are no reason to refuse: Sous/../Dedans resolves to Dedans, which is still
  // inside the base.
  WriteGravotik("[DBKERNEL]\r\nDBType=1\r\nAppServerPath=Sous/../Dedans\r\n");
  ASSERT_TRUE(setup_->InitDatabase(base_.Path(), db1_));
  EXPECT_TRUE(platform::DirectoryExists(base_.File("Dedans")));
}

TEST_F(ConnectionSetupTest, RepairRequestOfTheBaseIsAppliedToTheEngineConfiguration) {
  WriteGravotik("[DBKERNEL]\r\nDBType=1\r\n[Troubles]\r\nInitBDESettings=1\r\n");
  ASSERT_TRUE(NewSetup(session_).InitDatabase(base_.Path(), db1_));
  // The repair is checked in the engine's configuration file itself, where the two settings must
  // appear as text.
  const std::string config = ReadBytes(config_.File("engine.cfg"));
  EXPECT_NE(config.find("LOCAL SHARE=TRUE"), std::string::npos);
  EXPECT_NE(config.find("MAXFILEHANDLES=200"), std::string::npos);

  // A configuration the repair cannot read makes the set-up fail.
  WriteBytes(config_.File("engine.cfg"), "[\\SYSTEM\\INIT\\]\nLOCAL SHARE=TRUE\n");
  EXPECT_FALSE(setup_->InitDatabase(base_.Path(), db1_));
}

TEST_F(ConnectionSetupTest, AliasesOfTheEngineConfigurationReachTheSession) {
  WriteBytes(config_.File("engine.cfg"),
             "[alias Cabinet]\nDRIVER=sqlite\nDATABASE NAME = /srv/base.sqlite\n"
             "[alias SansPilote]\nPATH=/x\n");
  WriteGravotik("[DBKERNEL]\r\nDBType=0\r\nAlias=CABINET\r\n");
  // An alias without its driver spoils the whole configuration.
  EXPECT_FALSE(NewSetup(session_).InitDatabase(base_.Path(), db1_));

  WriteBytes(config_.File("engine.cfg"),
             "[alias Cabinet]\nDRIVER=sqlite\nDATABASE NAME = /srv/base.sqlite\n");
  // The configuration is read again on this call, so the corrected file takes effect without a new
  // setup object.
  ASSERT_TRUE(setup_->InitDatabase(base_.Path(), db1_));
  const engine::Alias* alias = session_.FindAlias("CABINET");
  ASSERT_NE(alias, nullptr);
  // The file's spelling is normalised on reading: sqlite becomes SQLITE, the spaces around the
  // equals sign are dropped, and Cabinet is found as CABINET.
  EXPECT_EQ(alias->driver, "SQLITE");
  EXPECT_EQ(alias->params, Params{"DATABASE NAME=/srv/base.sqlite"});
  EXPECT_EQ(setup_->TargetDatabaseName(), "CABINET");
}

}  // namespace
}  // namespace database

namespace database {
namespace {

class LiveConnectionSetupTest : public SetupFixture {
 protected:
  // Must stay declared before db1_, which is built from *session_. Members are destroyed in
  // reverse order, so the database goes before the session it refers to.
  std::unique_ptr<engine::Session> session_ = engine::CreateStandardSession();
  engine::Database db1_{*session_};
};

TEST_F(LiveConnectionSetupTest, BaseNamingAnAliasOfTheEngineConfigurationConnectsToItsServer) {
  const std::string file = config_.File("cabinet.sqlite");
  WriteBytes(config_.File("engine.cfg"),
             engine::DefaultEngineConfigText() + "[alias CABINET]\nDRIVER=SQLITE\nDATABASE NAME=" + file + "\n");
  WriteGravotik("[DBKERNEL]\r\nAlias=CABINET\r\n");  // DBType -1, no tables: SQL server set-up

  ConnectionSetup& setup = NewSetup(*session_);
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  EXPECT_TRUE(setup.IsSqlBase());
  db1_.Connect();
  // A SQLite file counts as an SQL server here: the test separates SQL flavours from Paradox, not
  // remote servers from local files.
  EXPECT_TRUE(db1_.connection().IsSqlServer());
  db1_.connection().CreateTable({"ID_VALUES", {{"KEY_NAME", engine::FieldType::Alpha, 31}}, 1, {}});
  db1_.Disconnect();

  // A second database opened by the alias name alone must see the table, which shows that DB1
  // wrote to the file the alias names.
  engine::Database check(*session_);
  check.SetDatabaseName("CABINET");
  check.Connect();
  EXPECT_EQ(check.connection().TableNames(), std::vector<std::string>{"ID_VALUES"});
}

TEST_F(LiveConnectionSetupTest, AliasCanNameAPostgresqlServer) {
  QN_SKIP_WITHOUT_SERVER(testing_support::Flavour::Postgres);
  std::string alias = "[alias Cabinet_PG]\nDRIVER=POSTGRESQL\n";
  // Each server parameter already has the NAME=value form, so it becomes a line of the alias
  // section as it stands.
  for (const std::string& param : testing_support::PostgresServerParams()) alias += param + "\n";
  WriteBytes(config_.File("engine.cfg"), alias);
  WriteGravotik("[DBKERNEL]\r\nDBType=0\r\nAlias=CABINET_PG\r\n");

  ConnectionSetup& setup = NewSetup(*session_);
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  db1_.Connect();
  EXPECT_TRUE(db1_.connection().IsSqlServer());
  EXPECT_TRUE(passwords_.askedFor.empty());  // the alias carries its own login
}

TEST_F(LiveConnectionSetupTest, ParadoxBaseConnectsThroughTheBuiltInAlias) {
  // A separate alias on the same folder creates real Paradox tables, because empty files are
  // enough for recognising a base but not for connecting to it.
  session_->AddAlias("MAKER", "PARADOX", {"PATH=" + base_.Path()});
  engine::Database maker(*session_);
  maker.SetDatabaseName("MAKER");
  maker.Connect();
  for (const char* table : {"METATABLE", "METAFIELD", "TABLELINK", "PATIENTS", "MEDECINS"}) {
    maker.connection().CreateTable({table, {{"ID", engine::FieldType::Long, 0}}, 1, {}});
  }
  maker.Disconnect();

  ConnectionSetup& setup = NewSetup(*session_);
  ASSERT_TRUE(setup.InitDatabase(base_.Path(), db1_));
  EXPECT_FALSE(setup.IsSqlBase());
  db1_.Connect();
  EXPECT_FALSE(db1_.connection().IsSqlServer());
  // Exactly the tables made above: the set-up adds none of its own to the base.
  EXPECT_EQ(db1_.connection().TableNames().size(), 5u);
}

}  // namespace
}  // namespace database
