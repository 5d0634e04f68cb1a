// Connecting to a folder of Paradox tables, finding and listing its
// tables, creating them in the code page asked.
#include <gtest/gtest.h>

#include <QFile>

#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "paradox_test_base.h"

namespace paradox_test {
namespace {

using engine::EngineError;
using engine::EngineErrorCode;
using engine::paradox::ParadoxDriver;
using engine::paradox::ParadoxTable;

// Checks how the driver opens a folder as a base, matches table names to the files in it, and
// chooses the code page of the tables it creates. The tests work through the fixture's connection,
// and close it when they must rename the files or read them directly with ParadoxTable. The schema
// built here has two fields and no key, just enough to create a table under a given name.
TableSchema Small(const std::string& name) {
  return {name, {{"ID", FieldType::Long, 0}, {"LIBELLE", FieldType::Alpha, 30}}, 0, {}};
}

using ParadoxConnectionTest = ParadoxBase;

TEST_F(ParadoxConnectionTest, ConnectNeedsAnExistingFolderAndAKnownLanguageDriver) {
  EXPECT_EQ(ParadoxDriver().Name(), "PARADOX");
  EXPECT_FALSE(db().IsSqlServer());
  // An empty parameter list has no PATH, so there is no folder to open.
  EXPECT_THROW(ParadoxDriver().Connect({}), EngineError);
  EXPECT_THROW(ParadoxDriver().Connect({"PATH=" + Folder() + "absent/"}), EngineError);
  // The fixture's Connect adds a valid PATH, which leaves the language driver as the only cause of
  // the refusal.
  EXPECT_THROW(Connect({"LANGDRIVER=klingon"}), EngineError);
  // Parameter names in lower case and blanks around the equals sign are accepted.
  EXPECT_NO_THROW(ParadoxDriver().Connect({"path = " + Folder(), "langdriver=INTL"}));
}

TEST_F(ParadoxConnectionTest, FindsTablesWithoutRegardToCaseAndListsTheirFilesAsOnDisk) {
  for (const char* name : {"patients", "Data10", "DATA7"}) db().CreateTable(Small(name));
  connection_.reset();  // closes the tables, so that their files can be renamed
  ASSERT_TRUE(QFile::rename(QString::fromStdString(Folder() + "DATA7.DB"), QString::fromStdString(Folder() + "data7.db")));
  // Neither file may be listed: a table needs .db as its last extension, which old.db.bak lacks.
  QFile(QString::fromStdString(Folder() + "notes.txt")).open(QIODevice::WriteOnly);
  QFile(QString::fromStdString(Folder() + "old.db.bak")).open(QIODevice::WriteOnly);
  connection_ = Connect();

  // Names come back with the case and extension they have on disk, whatever was asked at creation.
  EXPECT_EQ(db().TableNames(), (std::vector<std::string>{"Data10.DB", "data7.db", "patients.DB"}));
  // Lookup ignores case and works with or without the extension.
  for (const char* name : {"PATIENTS", "Patients.db", "DATA7", "data10.DB"}) {
    EXPECT_EQ(db().TableFields(name).size(), 2u) << name;
  }
  auto upper = db().OpenTable("DATA7", "");
  upper->Insert({I(1), T("\xE9t\xE9")});
  EXPECT_EQ(AllRows(*db().OpenTable("data7.db", "")), (Rows{{I(1), T("\xE9t\xE9")}})) << "one table, shared";
  EXPECT_THROW(db().CreateTable(Small("Patients")), EngineError) << "exists in another case";
}

TEST_F(ParadoxConnectionTest, RefusesTableNamesOutsideTheFolder) {
  // Both kinds of slash, a drive prefix, the parent folder and the empty name are refused, for
  // opening as for creating.
  for (const char* name : {"", "../patients", "sub/patients", "..\\patients", "c:patients", ".."}) {
    try {
      db().OpenTable(name, "");
      ADD_FAILURE() << "accepted: " << name;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), EngineErrorCode::TableNotFound) << name;
    }
    EXPECT_THROW(db().CreateTable(Small(name)), EngineError) << name;
  }
  try {
    db().EmptyTable("ABSENTE");
    ADD_FAILURE();
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code(), EngineErrorCode::TableNotFound);
    // The message must name the table that was not found.
    EXPECT_NE(std::string(error.what()).find("ABSENTE"), std::string::npos);
  }
}

TEST_F(ParadoxConnectionTest, CreatesTablesInTheCodePageOfItsLanguageDriver) {
  db().CreateTable(Small("DOS"));
  auto ansi = Connect({"LANGDRIVER=ANSIINTL"});
  ansi->CreateTable(Small("ANSI"));
  // \x80 is the euro sign in code page 1252 and has no place in 437, so it only survives in a
  // table created as ANSI.
  ansi->OpenTable("ANSI", "")->Insert({I(1), T("Compte rendu \x80 \xE9")});
  EXPECT_EQ(AllRows(*ansi->OpenTable("ANSI", "")), (Rows{{I(1), T("Compte rendu \x80 \xE9")}}));
  // Both connections are closed before the files are opened directly.
  ansi.reset();
  connection_.reset();

  // The fixture connects without LANGDRIVER, which gives code page 437.
  EXPECT_EQ(ParadoxTable::Open(Folder() + "DOS.DB", ParadoxTable::Mode::ReadOnly)->CodePage(), 437);
  EXPECT_EQ(ParadoxTable::Open(Folder() + "DOS.DB", ParadoxTable::Mode::ReadOnly)->Version(), 7);
  EXPECT_EQ(ParadoxTable::Open(Folder() + "ANSI.DB", ParadoxTable::Mode::ReadOnly)->CodePage(), 1252);
}

}  // namespace
}  // namespace paradox_test
