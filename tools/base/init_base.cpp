/*
 * Builds an empty base in three stages: refuse a folder that already holds one, create the tables
 * and their first rows through an engine session, then write the settings files beside them. An
 * empty alias selects a Paradox base inside the folder, while a named one sends the same tables to
 * the SQL base it designates. Failures travel as exceptions and nothing here undoes earlier steps,
 * so the order of the steps decides what a failed run leaves behind.
 */
#include "tools/base/init_base.h"

#include <memory>
#include <string>

#include "database/names.h"
#include "database/sql_login.h"
#include "engine/database.h"
#include "engine/engine_config.h"
#include "engine/engine_error.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/whole_file.h"
#include "tools/base/base_settings_texts.h"
#include "tools/base/destination_base.h"

namespace base {
namespace {

using platform::Ansi;

// The alias under which the command reaches a new Paradox folder.
constexpr const char* kParadoxFolderAlias = "QNIMPORT_INIT_BASE";

// A folder holds a base when it has a settings file or the tables by which
// the connection set-up knows a Paradox base.
bool HoldsBase(const std::string& folder) {
  if (platform::FindFileIgnoringCase(folder, "GRAVOTIK.VER")) return true;
  // Catches a folder that has tables but no settings file, such as one where a run stopped between
  // creating the tables and writing GRAVOTIK.VER.
  for (const std::string& marker : database::ParadoxMarkerTables()) {
    if (platform::FindFileIgnoringCase(folder, marker + ".db")) return true;
  }
  return false;
}

void WriteTextFile(const std::string& path, const std::string& bytes) {
  // WriteWholeFile returns zero on success, so the branch runs only with an error code, which
  // becomes the end of the message.
  if (const int error = platform::WriteWholeFile(path, bytes)) {
    throw platform::FileError(Ansi("Impossible d'écrire le fichier ") + platform::ShownPath(path) + " : " +
                              platform::IoErrorText(error));
  }
}

// The alias of the engine configuration, defined in the session; refused
// when missing or when it names a folder of Paradox tables.
void DefineConfiguredAlias(engine::Session& session, const std::string& alias) {
  const engine::EngineConfig config = engine::EngineConfig::Load(engine::EngineConfigPath());
  engine::LoadEngineAliases(session, config);
  const engine::Alias* found = session.FindAlias(alias);
  if (!found) {
    throw engine::EngineError(Ansi("L'alias ") + alias + Ansi(" n'est pas défini dans la configuration du moteur ") +
                              platform::ShownPath(config.Path()) + Ansi(" : ajoutez-y une section [alias ") + alias +
                              "].");
  }
  // Case is ignored, so a driver written "Paradox" is refused as well.
  if (platform::EqualsIgnoreAsciiCase(found->driver, "PARADOX")) {
    throw engine::EngineError(Ansi("L'alias ") + alias +
                              Ansi(" désigne un dossier Paradox : pour une base Paradox, omettez --alias."));
  }
}

// Looks for one table only: a base with other tables but no MEDECINS passes, and a name clash then
// surfaces as an EngineError during creation.
void RefuseSqlBaseWithTables(engine::Connection& connection, const std::string& alias) {
  for (const std::string& table : connection.TableNames()) {
    if (platform::EqualsIgnoreAsciiCase(table, database::names::kMedecins)) {
      throw engine::EngineError(Ansi("La base de l'alias ") + alias +
                                Ansi(" contient déjà des tables : choisissez une base vide."));
    }
  }
}

void CreateTables(const InitBaseOptions& options) {
  std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
  // Declared after the session it refers to, so it is destroyed first, also when an exception
  // leaves the function.
  engine::Database database(*session);
  if (options.alias.empty()) {
    session->AddAlias(kParadoxFolderAlias, "PARADOX",
                      {"PATH=" + options.folder, options.ansi ? "LANGDRIVER=ANSIINTL" : "LANGDRIVER=intl"});
    database.SetDatabaseName(kParadoxFolderAlias);
  } else {
    DefineConfiguredAlias(*session, options.alias);
    database.SetDatabaseName(options.alias);
    // The certificate settings have to be in place before Connect opens the connection.
    if (const engine::Alias* alias = session->FindAlias(options.alias)) {
      database::ApplyServerCertificate(*alias, database);
    }
  }
  database.Connect();
  // The table list needs an open connection, and checking before the first creation leaves a
  // refused SQL base unchanged.
  if (!options.alias.empty()) RefuseSqlBaseWithTables(database.connection(), options.alias);
  CreateDestinationBase(database.connection(), options.schema);
  database.Disconnect();
}

}  // namespace

void InitBase(const InitBaseOptions& options) {
  if (HoldsBase(options.folder)) {
    throw platform::FileError(Ansi("Le dossier ") + platform::ShownPath(options.folder) +
                              Ansi(" contient déjà une base : choisissez un autre dossier ou supprimez-la."));
  }
  // Comes before CreateTables because the Paradox alias points its PATH at this folder.
  platform::CreateDirectories(options.folder);
  CreateTables(options);
  // Plain concatenation, hence the separator required at the end of the folder: "/tmp/b/" gives
  // "/tmp/b/Letters", whereas "/tmp/b" would give "/tmp/bLetters".
  platform::CreateDirectories(options.folder + "Letters");
  // The defaults describe a Paradox base (DBType 1), so only an alias changes them.
  BaseSettings settings;
  if (!options.alias.empty()) {
    settings.sqlServer = true;
    settings.alias = options.alias;
  }
  // Written last: a folder holding GRAVOTIK.VER counts as a base.
  WriteTextFile(options.folder + "EDITOR.INI", EditorIniText());
  WriteTextFile(options.folder + "GRAVOTIK.VER", GravotikVerText(settings));
}

}  // namespace base
