// Sessions, aliases and the resolution of a database's parameters.
#include "engine/session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "engine/database.h"
#include "engine/engine_error.h"

namespace engine {
namespace {

// Aliases and drivers are registered under one spelling and looked up under others.
TEST(SessionTest, AliasesAndDriversAreFoundWithoutRegardToCase) {
  auto session = CreateStandardSession();
  session->AddAlias("VelorinDB_MSSQL", "MSSQL", {"USER NAME=sa", "BLOB SIZE=300"});
  EXPECT_TRUE(session->IsAlias("velorindb_mssql"));
  EXPECT_EQ(session->FindAlias("VELORINDB_MSSQL")->params.size(), 2u);
  EXPECT_FALSE(session->IsAlias("VelorinDB_Paradox"));
  // This name differs from the registered one only in case, so it counts as a duplicate: adding it
  // throws instead of replacing the alias or creating a second one.
  EXPECT_THROW(session->AddAlias("VELORINDB_MSSQL", "MSSQL", {}), EngineError);
  EXPECT_EQ(session->DriverByName("sqlite").Name(), "SQLITE");
  EXPECT_EQ(session->DriverByName("PostgreSql").Name(), "POSTGRESQL");
  EXPECT_THROW(session->DriverByName("DBASE"), EngineError);
}

// The alias and the database each name a different file, so the file that exists at the end tells
// which parameter was used.
TEST(SessionTest, TheDatabasesOwnParametersOverrideTheAliasesNameByName) {
  QTemporaryDir folder;
  const std::string aliasFile = folder.filePath("alias.sqlite").toStdString();
  const std::string ownFile = folder.filePath("own.sqlite").toStdString();
  auto session = CreateStandardSession();
  session->AddAlias("BASE", "SQLITE", {"DATABASE NAME=" + aliasFile, "USER NAME=sa"});

  Database db(*session);
  db.SetDatabaseName("base");
  // The spaces around the name and its lower case are deliberate: the name must still match the
  // alias's DATABASE NAME, or the alias's file would win.
  db.Params().push_back(" database name =" + ownFile);
  EXPECT_EQ(db.ResolvedParam("DATABASE NAME"), ownFile);
  // Overriding goes name by name, so USER NAME still comes from the alias; a name given by neither
  // side resolves to an empty text.
  EXPECT_EQ(db.ResolvedParam("user name"), "sa");
  EXPECT_EQ(db.ResolvedParam("PASSWORD"), "");

  db.Connect();
  // SQLite may not create its file until something is written, so a table is created before
  // looking for the files.
  db.connection().CreateTable({"T", {{"ID", FieldType::Long}}, 1, {}});
  EXPECT_TRUE(QFile::exists(QString::fromStdString(ownFile)));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(aliasFile)));
}

TEST(SessionTest, TheAliasNameWinsOverTheDatabaseNameAndAnUnknownAliasIsRefused) {
  QTemporaryDir folder;
  auto session = CreateStandardSession();
  session->AddAlias("CABINET", "SQLITE", {"DATABASE NAME=" + folder.filePath("b.sqlite").toStdString()});
  Database db(*session);
  db.SetDatabaseName("NOT_AN_ALIAS");
  // A refused Connect leaves the database closed, and asking for its connection then throws
  // instead of handing out an unusable one.
  EXPECT_THROW(db.Connect(), EngineError);
  EXPECT_FALSE(db.Connected());
  EXPECT_THROW(db.connection(), EngineError);
  // The database name is still NOT_AN_ALIAS here, so the connection can succeed only if the alias
  // name is looked at first.
  db.SetAliasName("cabinet");
  db.Connect();
  EXPECT_TRUE(db.Connected());
  db.Disconnect();
  EXPECT_FALSE(db.Connected());
}

TEST(SessionTest, TheNetworkControlFolderMustBeAWritableFolder) {
  QTemporaryDir folder;
  Session session;
  const std::string existing = folder.path().toStdString();
  session.SetNetFileDir(existing);
  EXPECT_EQ(session.NetFileDir(), existing);
  EXPECT_THROW(session.SetNetFileDir(existing + "/missing"), EngineError);
  // Opening for writing creates an ordinary file, which gives a path that exists but is not a
  // folder.
  QFile file(folder.filePath("NetWork"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_THROW(session.SetNetFileDir(folder.filePath("NetWork").toStdString()), EngineError);
  // The two refused calls must leave the earlier folder in place.
  EXPECT_EQ(session.NetFileDir(), existing);
  EXPECT_THROW(session.SetPrivateDir(existing + "/missing"), EngineError);
  session.SetPrivateDir(existing);
  EXPECT_EQ(session.PrivateDir(), existing);
}

}  // namespace
}  // namespace engine
