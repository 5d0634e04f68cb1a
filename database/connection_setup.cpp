/*
 * Prepares an engine database object for the base in a given folder, without connecting it. The
 * settings file and the Paradox tables in the folder decide between a SQL server and a Paradox
 * set-up; each ends by giving the database an alias, or a name with its own parameters. The
 * Paradox path also changes the disk and the session: it clears lock files, creates folders and
 * places the engine's network and private folders. The chosen mode outlives a set-up and serves as
 * the fallback of the next one, so the order in which bases are set up can matter.
 */
#include "database/connection_setup.h"

#include <algorithm>
#include <exception>

#include "database/database_notifier.h"
#include "database/destination_schema.h"
#include "database/engine_settings_check.h"
#include "database/sql_login.h"
#include "engine/database.h"
#include "engine/engine_config.h"
#include "engine/engine_error.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/path_text.h"
#include "platform/settings_file.h"

namespace database {

namespace {

constexpr const char* kSection = "DBKERNEL";
// Also the default when DBType is absent, so a missing value and a written -1 take the same path.
constexpr int kDecideFromFolder = -1;
constexpr int kSqlServerMode = 0;
constexpr int kParadoxMode = 1;

// Lock files the engine leaves behind when a program sharing the base ends
// without closing it; a new connection is refused while they are there.
constexpr const char* kLockFileNames[] = {"PDOXUSRS.LCK", "PARADOX.LCK"};

std::string SettingsFilePath(const std::string& baseFolder) {
  return platform::ResolveFileName(platform::AddBackslash(baseFolder) + "GRAVOTIK.VER");
}

// A folder written in a settings file of Windows origin may use '\'.
std::string WithForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Whether the relative folder climbs out of the folder it starts from
// ("../x", "a/../../x"): it is then no folder of the base.
bool ClimbsOut(const std::string& relative) {
  // Depth counts the folders entered below the start; empty parts and "." leave it alone. "a/../b"
  // goes 1, 0, 1 and stays inside, while "a/../../x" goes 1, 0, -1 and is refused at once.
  int depth = 0;
  std::size_t start = 0;
  while (start <= relative.size()) {
    // For the last part find gives npos, which min turns into the text's length; start then passes
    // the end and the loop stops. An empty path is one empty part and does not climb.
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string part = relative.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return false;
}

bool CreateOneFolder(const std::string& path) {
  return platform::Env::Current().CreateFolder(path) == 0;
}

}  // namespace

bool IsParadoxBase(const std::string& folder) {
  for (const std::string& table : ParadoxMarkerTables()) {
    if (!platform::FindFileIgnoringCase(folder, table + ".db")) return false;
  }
  return true;
}

bool DeleteFileIfExists(const std::string& path) {
  if (!platform::FileExists(path)) return true;
  return platform::DeleteFile(path);
}

// The program folder is kept with its trailing separator, because lock file names are appended to
// it directly and it is compared with the private folder in that form.
ConnectionSetup::ConnectionSetup(engine::Session& session, PasswordSource& passwords,
                                 DatabaseNotifier& notifier, std::string programFolder)
    : session_(session),
      passwords_(passwords),
      notifier_(notifier),
      programFolder_(platform::AddBackslash(programFolder)) {}

bool ConnectionSetup::InitDatabase(const std::string& baseFolder, engine::Database& db1) {
  // What the base folder holds is read first: a settings file or a folder
  // that cannot be read stops the run naming it, rather than passing for a
  // folder without a base.
  fileFailure_.clear();
  // These reads stay outside the try block so that their file errors reach the caller instead of
  // turning into a plain false.
  platform::SettingsFile settings(SettingsFilePath(baseFolder));
  settings.RequireReadable();
  // This looks at the tables alone, whereas databaseMode_ follows DBType first. With DBType=1 in a
  // folder lacking the tables, isSqlBase_ is true while databaseMode_ is 1.
  isSqlBase_ = !IsParadoxBase(platform::AddBackslash(baseFolder));
  try {
    // The aliases of the engine configuration are known to the session
    // before a base names one of them.
    const std::string engineConfigPath = engine::EngineConfigPath();
    if (platform::FileExists(engineConfigPath)) {
      engine::LoadEngineAliases(session_, engine::EngineConfig::Load(engineConfigPath));
    }
    if (!ConfigureDatabase(baseFolder, settings, db1)) return false;
    // Set only on success; after a failed set-up the name of the last successful one remains.
    targetDatabaseName_ = db1.DatabaseName();
    return true;
  } catch (const platform::FileError& error) {
    // This handler must come before the general one, which would otherwise take the error and lose
    // its message.
    fileFailure_ = error.what();
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// The DBType of the settings, or, without one, Paradox when the folder
// holds its tables; another DBType keeps the mode `current`.
int ChosenDatabaseMode(const std::string& baseFolder, platform::SettingsFile& settings, int current) {
  // With `current` at 1, a DBType of 0 gives 0, and a DBType of 7 gives 1.
  const int dbType = settings.ReadInteger(kSection, "DBType", kDecideFromFolder);
  if (dbType == kDecideFromFolder) {
    return IsParadoxBase(platform::AddBackslash(baseFolder)) ? kParadoxMode : kSqlServerMode;
  }
  if (dbType == kSqlServerMode || dbType == kParadoxMode) return dbType;
  return current;
}

}  // namespace

bool SetsUpASqlServer(const std::string& baseFolder) {
  platform::SettingsFile settings(SettingsFilePath(baseFolder));
  // Passing the SQL server mode as current makes an unknown DBType count as SQL server here,
  // whatever mode a ConnectionSetup object has kept.
  return ChosenDatabaseMode(baseFolder, settings, kSqlServerMode) == kSqlServerMode;
}

bool ConnectionSetup::ConfigureDatabase(const std::string& baseFolder, platform::SettingsFile& settings,
                                        engine::Database& db) {
  databaseMode_ = ChosenDatabaseMode(baseFolder, settings, databaseMode_);
  // Both set-ups append to the parameters, so those of an earlier base are dropped first. The flag
  // is reset as well, since the Paradox path never assigns it.
  ForgetPassword(db);
  db.Params().clear();
  serverIdentityUnchecked_ = false;
  if (databaseMode_ == kSqlServerMode) return ConfigureSqlServer(settings, db);
  return ConfigureParadox(baseFolder, settings, db);
}

bool ConnectionSetup::ConfigureSqlServer(platform::SettingsFile& settings, engine::Database& db) {
  const std::string databaseName = settings.ReadString(kSection, "DatabaseName", "");
  const std::string serverName = settings.ReadString(kSection, "ServerName", "");
  // Both names are needed for a direct server set-up. If either is missing, the Alias entry takes
  // over, without asking for a password; with no alias either, the set-up fails.
  if (databaseName.empty() || serverName.empty()) {
    const std::string alias = settings.ReadString(kSection, "Alias", "");
    if (alias.empty()) return false;
    db.SetAliasName(alias);
    db.SetDatabaseName(alias);
    if (const engine::Alias* found = session_.FindAlias(alias)) {
      serverIdentityUnchecked_ = ApplyServerCertificate(*found, db);
    }
    return true;
  }

  const std::string loginName = SqlLoginName();
  const std::string blobSize =
      platform::IntegerToText(settings.ReadInteger(kSection, "BlobSize", 300));
  const std::string blobsToCache =
      platform::IntegerToText(settings.ReadInteger(kSection, "BlobsToCache", 10000));

  db.SetDatabaseName(kSqlServerAliasName);
  // The alias stays in the session and is added only once, so what differs from base to base, such
  // as the server and database names, goes into the database's own parameters below. The password
  // is never put in the alias.
  if (!session_.IsAlias(kSqlServerAliasName)) {
    session_.AddAlias(kSqlServerAliasName, "MSSQL",
                      {"USER NAME=" + loginName, "BLOB SIZE=" + blobSize,
                       "BLOBS TO CACHE=" + blobsToCache, "LANGDRIVER=BLLT1FR0"});
  }
  std::vector<std::string>& params = db.Params();
  params.push_back("USER NAME=" + loginName);
  std::optional<std::string> password = passwords_.SqlPassword(loginName);
  params.push_back("PASSWORD=" + password.value_or(""));
  if (password) std::fill(password->begin(), password->end(), '\0');  // the parameter is its one copy
  params.push_back("BLOB SIZE=" + blobSize);
  params.push_back("BLOBS TO CACHE=" + blobsToCache);
  params.push_back("DATABASE NAME=" + databaseName);
  params.push_back("SERVER NAME=" + serverName);
  params.push_back("LANGDRIVER=BLLT1FR0");
  // The alias exists by now, found or just added, so the lookup is dereferenced without a test.
  serverIdentityUnchecked_ = ApplyServerCertificate(*session_.FindAlias(kSqlServerAliasName), db);
  return true;
}

bool ConnectionSetup::ConfigureParadox(const std::string& baseFolder,
                                       platform::SettingsFile& settings,
                                       engine::Database& db) {
  const std::string appServerPath = WithForwardSlashes(settings.ReadString(kSection, "AppServerPath", ""));
  // Checked before any step below touches the disk, because the message promises that nothing was
  // created or modified. InitDatabase catches this error and keeps its text for FileFailure.
  if (ClimbsOut(appServerPath)) {
    throw platform::FileError(platform::Ansi("La valeur AppServerPath « ") + appServerPath +
                              platform::Ansi(" » du fichier GRAVOTIK.VER mène hors du dossier de la base : rien "
                                             "n'a été créé ni modifié. Indiquez un dossier à l'intérieur de la "
                                             "base, ou videz la valeur."));
  }
  ClearLockFiles(baseFolder);
  CheckBDESettings(baseFolder);
  PlaceNetworkControlFolder(baseFolder);
  PlacePrivateFolder();

  if (!appServerPath.empty()) {
    platform::CreateDirectories(platform::AddBackslash(baseFolder) + platform::PathName(appServerPath));
  }

  // A named alias replaces only the database name and path; the folder preparation above has been
  // done in either case.
  const std::string alias = settings.ReadString(kSection, "Alias", "");
  if (!alias.empty()) {
    db.SetAliasName(alias);
    db.SetDatabaseName(alias);
    return true;
  }
  db.SetDatabaseName(kParadoxAliasName);
  // The shared alias is registered with an empty path, and the PATH parameter below supplies the
  // folder of this base. One alias can thus serve several bases in turn.
  if (!session_.IsAlias(kParadoxAliasName)) {
    session_.AddStandardAlias(kParadoxAliasName, "", "PARADOX");
  }
  db.Params().push_back("PATH=" + platform::AddBackslash(baseFolder));
  return true;
}

void ConnectionSetup::ClearLockFiles(const std::string& baseFolder) {
  // Two folders and two names make up to four files. The result of each deletion is ignored, so a
  // false one does not end the set-up.
  for (const std::string& folder : {programFolder_, platform::AddBackslash(baseFolder)}) {
    for (const char* name : kLockFileNames) {
      DeleteFileIfExists(platform::ResolveFileName(folder + name));
    }
  }
}

void ConnectionSetup::PlaceNetworkControlFolder(const std::string& baseFolder) {
  const std::string base = platform::AddBackslash(baseFolder);
  const std::string network = base + "NetWork";
  // An existing NetWork folder is used once its old control file is deleted, a missing one is
  // created, and the base folder itself is the last resort. Only in the first case is an engine
  // error shown to the user and the set-up continued; in the other two it leaves this method.
  if (platform::DirectoryExists(network)) {
    DeleteFileIfExists(platform::ResolveFileName(network + "/PDOXUSRS.NET"));
    try {
      session_.SetNetFileDir(platform::AddBackslash(network));
    } catch (const engine::EngineError& error) {
      notifier_.BeepExclamation();
      notifier_.ShowPlainMessage("erreur : " + std::string(error.what()));
    }
  } else if (CreateOneFolder(network)) {
    session_.SetNetFileDir(platform::AddBackslash(network));
  } else {
    session_.SetNetFileDir(base);
  }
}

void ConnectionSetup::PlacePrivateFolder() {
  // Both sides are compared with a trailing separator and in upper case, so a difference in either
  // does not cause a needless change of folder.
  if (platform::UpperAscii(platform::AddBackslash(session_.PrivateDir())) ==
      platform::UpperAscii(programFolder_)) {
    return;
  }
  try {
    session_.SetPrivateDir(programFolder_);
  } catch (const platform::Error&) {
    // The engine keeps its former private folder.
  }
}

}  // namespace database
