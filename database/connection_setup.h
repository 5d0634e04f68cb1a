// Preparing the connection to the destination base.
//
// A base is a folder holding the settings file GRAVOTIK.VER and, for the
// file-based flavour, its Paradox tables; or the same schema on a SQL
// server that the settings file names. InitDatabase tells the two apart and
// sets up DB1's alias, database name and parameters; the run then connects.
//
//   database::ConnectionSetup setup(session, passwords, notifier,
//                                   platform::ProgramDirectory());
//   if (!setup.InitDatabase(baseFolder, DB1)) ... "Aucune base de données n'est définie"
//   DB1.Connect();
//   database::ForgetPassword(DB1);
//   ... setup.IsSqlBase(), setup.TargetDatabaseName()
//
// GRAVOTIK.VER, section DBKERNEL: DBType (-1 decide from the folder's
// tables, 0 SQL server, 1 Paradox; any other value keeps the mode of the
// previous set-up, 0 at program start), DatabaseName and ServerName (SQL
// server), Alias (an alias of the engine session to use instead), and
// AppServerPath, BlobSize, BlobsToCache.
//
// One object serves the whole program start: the mode it decides is kept
// from one set-up to the next, and the aliases it defines stay in the
// session.
#pragma once

#include <string>

namespace engine {
class Database;
class Session;
}  // namespace engine

namespace platform {
class SettingsFile;
}

namespace database {

class DatabaseNotifier;
class PasswordSource;

inline constexpr const char* kParadoxAliasName = "VelorinDB_Paradox";
inline constexpr const char* kSqlServerAliasName = "VelorinDB_MSSQL";

// True when the folder (ending with a separator) holds the five tables of
// ParadoxMarkerTables() (destination_schema.h): metatable.db, metafield.db,
// tablelink.db, patients.db and medecins.db, names found without regard to
// letter case.
bool IsParadoxBase(const std::string& folder);

// Whether InitDatabase sets `baseFolder` up for a SQL server (rather than
// for its Paradox tables), as a new set-up decides: the DBType of its
// GRAVOTIK.VER, or, without one, the absence of Paradox tables. Only reads.
bool SetsUpASqlServer(const std::string& baseFolder);

// Deletes the file when it exists. True when it did not exist or was
// deleted, false when the deletion failed.
bool DeleteFileIfExists(const std::string& path);

class ConnectionSetup {
 public:
  // `programFolder` is the folder of the program's executable: its lock files
  // are cleared and it becomes the session's private folder.
  ConnectionSetup(engine::Session& session, PasswordSource& passwords,
                  DatabaseNotifier& notifier, std::string programFolder);

  // Defines the aliases of the engine configuration (engine_config.h) in the
  // session, reads GRAVOTIK.VER of `baseFolder`, decides IsSqlBase and sets
  // `db1` up.
  // True on success; every failure (a refused alias, a folder that cannot be
  // created, an engine configuration that cannot be read or repaired) is
  // swallowed and gives false, except a GRAVOTIK.VER or a base folder that
  // is there but cannot be read: platform::FileError naming it. A swallowed
  // file error is kept for FileFailure.
  bool InitDatabase(const std::string& baseFolder, engine::Database& db1);
  // The message of the file error that made the last InitDatabase give
  // false (a file it could not read or write, named); empty when none did.
  const std::string& FileFailure() const { return fileFailure_; }

  // Sets `db` up from the base's opened settings file; true on success.
  // Raises what the Paradox set-up's steps raise.
  bool ConfigureDatabase(const std::string& baseFolder,
                         platform::SettingsFile& settings, engine::Database& db);

  bool IsSqlBase() const { return isSqlBase_; }
  const std::string& TargetDatabaseName() const { return targetDatabaseName_; }
  // 0: SQL server set-up, 1: Paradox set-up.
  int DatabaseMode() const { return databaseMode_; }
  // Whether the set-up logs in to SQL Server without a certificate to check
  // the server's identity against (CertificateFile, sql_login.h).
  bool ServerIdentityUnchecked() const { return serverIdentityUnchecked_; }

 private:
  bool ConfigureSqlServer(platform::SettingsFile& settings, engine::Database& db);
  bool ConfigureParadox(const std::string& baseFolder,
                        platform::SettingsFile& settings, engine::Database& db);
  void ClearLockFiles(const std::string& baseFolder);
  void PlaceNetworkControlFolder(const std::string& baseFolder);
  void PlacePrivateFolder();

  engine::Session& session_;
  PasswordSource& passwords_;
  DatabaseNotifier& notifier_;
  std::string programFolder_;
  bool isSqlBase_ = false;
  int databaseMode_ = 0;
  std::string targetDatabaseName_;
  bool serverIdentityUnchecked_ = false;
  std::string fileFailure_;
};

}  // namespace database
