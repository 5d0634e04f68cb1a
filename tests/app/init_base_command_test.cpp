// `qnimport init-base` on real bases: a Paradox folder that the connection
// set-up recognises and pxlib reads table by table, and the same tables on a
// SQLite base named by an alias of the engine configuration.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/cli/commands/init_base_command.h"
#include "database/connection_setup.h"
#include "database/destination_schema.h"
#include "engine/database.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "tests/support/pxlib_reader.h"

namespace {

// Calls the command inside the test process; what it returns is the exit code the tests compare.
int RunInitBase(const QStringList& args) { return app::InitBaseCommand().Run(args); }

// A file that cannot be opened gives an empty string, so the searches in its text fail as ordinary
// expectations.
std::string ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

class InitBaseCommand : public testing::Test {
 protected:
  void SetUp() override {
    // The file does not exist yet; only the alias test writes it.
    qputenv("QNIMPORT_ENGINE_CONFIG", dir_.filePath("engine.cfg").toUtf8());
    // Ends with a slash because file names are appended to it directly. The folder itself is not
    // created: the command has to do that.
    folder_ = dir_.filePath("base") + "/";
  }
  // The temporary folder is deleted after this, so the variable must not go on pointing into it.
  void TearDown() override { qunsetenv("QNIMPORT_ENGINE_CONFIG"); }

  std::string Folder() const { return platform::QStringToAnsi(folder_); }

  QTemporaryDir dir_;
  QString folder_;
};

TEST_F(InitBaseCommand, ParadoxBaseIsRecognisedAndEveryTableReadsWithPxlib) {
  for (const bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "--ansi" : "code page 437");
    // Each code page gets its own folder, since the command refuses one that already holds a base.
    folder_ = dir_.filePath(ansi ? "ansi" : "intl") + "/";
    QStringList args{folder_};
    if (ansi) args << "--ansi";
    ASSERT_EQ(RunInitBase(args), 0);

    EXPECT_TRUE(database::IsParadoxBase(Folder()));
    EXPECT_NE(ReadAll(folder_ + "GRAVOTIK.VER").find("DBType=1\r\n"), std::string::npos);
    EXPECT_NE(ReadAll(folder_ + "EDITOR.INI").find("DATA3=Prescriptions"), std::string::npos);
    EXPECT_TRUE(QDir(folder_ + "Letters").exists());
    for (const engine::TableSchema& table : database::DestinationTables()) {
      SCOPED_TRACE(table.name);
      // The letter case of the file name is left open; the path found is used again below to read
      // the code page.
      const auto db = platform::FindFileIgnoringCase(Folder(), table.name + ".db");
      ASSERT_TRUE(db.has_value());
      const testing_support::PxlibTable read = testing_support::ReadFolderTableWithPxlib(Folder(), table.name, true);
      EXPECT_EQ(read.errors, "");
      EXPECT_EQ(read.fieldNames.size(), table.fields.size());
      // The code page is read from the table itself: 1252 with --ansi, 437 without.
      EXPECT_EQ(testing_support::TableCodePage(*db), ansi ? 1252 : 437);
      if (table.name == "MEDECINS") {
        // A new base already has one row in MEDECINS.
        EXPECT_EQ(read.rows.size(), 1u);
      }
    }
  }
}

TEST_F(InitBaseCommand, RefusesAFolderThatHoldsABase) {
  ASSERT_EQ(RunInitBase({folder_}), 0);
  // The same call again: the base made by the first is enough to refuse the second.
  EXPECT_EQ(RunInitBase({folder_}), 1);

  // A settings file alone marks a base too.
  QDir().mkpath(dir_.filePath("settings"));
  QFile settings(dir_.filePath("settings/GRAVOTIK.VER"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  // Left empty: the presence of the file counts, not its content.
  settings.close();
  EXPECT_EQ(RunInitBase({dir_.filePath("settings")}), 1);
  EXPECT_FALSE(QFile::exists(dir_.filePath("settings/medecins.db")));
}

TEST_F(InitBaseCommand, AliasBaseOnSqliteGetsTheTablesAndASettingsFileNamingTheAlias) {
  QFile config(dir_.filePath("engine.cfg"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(("[alias CABINET_TEST]\nDRIVER=SQLITE\nDATABASE NAME=" + dir_.filePath("cabinet.sqlite") + "\n")
                   .toUtf8());
  // Closed so that the alias is on disk before the command looks for it.
  config.close();

  ASSERT_EQ(RunInitBase({folder_, "--alias", "CABINET_TEST", "--without-optional-fields"}), 0);
  const std::string settings = ReadAll(folder_ + "GRAVOTIK.VER");
  EXPECT_NE(settings.find("DBType=0\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Alias=CABINET_TEST\r\n"), std::string::npos) << settings;
  EXPECT_TRUE(QFile::exists(folder_ + "EDITOR.INI"));
  EXPECT_TRUE(QDir(folder_ + "Letters").exists());
  // The folder holds settings but no Paradox tables, so it must not pass for a Paradox base.
  EXPECT_FALSE(database::IsParadoxBase(Folder()));

  std::unique_ptr<engine::Session> standard = engine::CreateStandardSession();
  // This session is separate from the command's, so the alias is declared on it for the check.
  standard->AddAlias("CABINET_TEST", "SQLITE",
                     {"DATABASE NAME=" + platform::QStringToAnsi(dir_.filePath("cabinet.sqlite"))});
  engine::Database database(*standard);
  database.SetDatabaseName("CABINET_TEST");
  database.Connect();
  EXPECT_EQ(database.connection().TableNames().size(), database::DestinationTables().size());
  // Only a carrier for the field list, because FindField searches a table schema.
  engine::TableSchema patients;
  patients.fields = database.connection().TableFields("PATIENTS");
  for (const engine::FieldDef& optional : database::OptionalPatientFields()) {
    EXPECT_EQ(database::FindField(patients, optional.name), nullptr) << optional.name;
  }
  // Released before the command opens the same SQLite file again.
  database.Disconnect();

  // The same alias in another folder: its base already holds the tables.
  EXPECT_EQ(RunInitBase({dir_.filePath("other"), "--alias", "CABINET_TEST"}), 1);
  // The refusal comes before the settings file is written, so the other folder is not marked as a
  // base.
  EXPECT_FALSE(QFile::exists(dir_.filePath("other/GRAVOTIK.VER")));
}

TEST_F(InitBaseCommand, UsageErrorsAndUnknownAlias) {
  // In turn: no folder, an unknown option, two folders, --alias without a value, and --ansi
  // together with an alias.
  for (const QStringList& args : {QStringList{}, QStringList{"--bogus", folder_}, QStringList{folder_, "other"},
                                  QStringList{folder_, "--alias"}, QStringList{folder_, "--alias", "X", "--ansi"}}) {
    EXPECT_EQ(RunInitBase(args), 2) << args.join(' ').toStdString();
  }
  // The arguments are well formed here, so an alias that does not exist gives 1, the code of a
  // failed command, and not 2.
  EXPECT_EQ(RunInitBase({folder_, "--alias", "NOWHERE"}), 1);
  EXPECT_FALSE(QFile::exists(folder_ + "GRAVOTIK.VER"));
}

}  // namespace
