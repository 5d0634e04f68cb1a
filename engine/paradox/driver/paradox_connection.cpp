/*
 * Maps table names to open shared tables and passes SQL on to the executor. Opening, emptying,
 * altering and describing a table go through Table, which keeps what it opens in `tables_`; the
 * executor reaches its tables by the same route, so both work on the same objects. CreateTable
 * puts its new table straight into that map. Flush writes the primary indexes and lets a failure
 * through, while the destructor writes them and swallows it.
 */
#include "engine/paradox/driver/paradox_connection.h"

#include <algorithm>
#include <exception>

#include "engine/engine_error.h"
#include "engine/paradox/driver/paradox_cursor.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace engine::paradox {

namespace {

bool EndsWithDb(std::string_view name) {
  // The name must be longer than the ending, so ".db" alone is not cut down to an empty name here.
  return name.size() > 3 && platform::EqualsIgnoreAsciiCase(name.substr(name.size() - 3), ".db");
}

// The table's name without ".db"; a name that could reach outside the
// folder is refused.
std::string BareTableName(const std::string& name) {
  std::string bare = EndsWithDb(name) ? name.substr(0, name.size() - 3) : name;
  // The tests apply to the name once its ending is cut: "..db" becomes "." and is refused. The
  // length 4 is given because the set holds a NUL, at which a plain literal would end.
  if (bare.empty() || bare == "." || bare == ".." ||
      bare.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) {
    throw EngineError("Nom de table incorrect : '" + name + "'.", EngineErrorCode::TableNotFound);
  }
  return bare;
}

[[noreturn]] void ThrowTableNotFound(const std::string& name, const std::string& folder) {
  throw EngineError("La table " + name + " n'existe pas dans le dossier " + platform::ShownPath(folder) + ".",
                    EngineErrorCode::TableNotFound);
}

}  // namespace

int CodePageOfLanguageDriver(const std::string& languageDriver) {
  if (languageDriver.empty()) return 437;
  for (const char* name : {"intl", "ascii"}) {
    if (platform::EqualsIgnoreAsciiCase(languageDriver, name)) return 437;
  }
  // ANSII850 belongs here despite its digits: it gives 1252, not 850.
  for (const char* name : {"ANSIINTL", "DBWINWE0", "DBWINUS0", "ANSII850", "ANSISPAN", "BLLT1FR0"}) {
    if (platform::EqualsIgnoreAsciiCase(languageDriver, name)) return 1252;
  }
  throw EngineError("Pilote de langue inconnu : " + languageDriver +
                    " (intl pour la page de code 437, ANSIINTL pour la page de code 1252).");
}

// The lambda only stores `this`; it runs when a statement needs its table, after construction is
// over.
ParadoxConnection::ParadoxConnection(std::string folder, int codePage)
    : folder_(platform::AddBackslash(folder)),
      codePage_(codePage),
      sql_([this](const std::string& name) { return Table(name); }) {}

std::shared_ptr<SharedTable> ParadoxConnection::Table(const std::string& name) {
  const std::string bare = BareTableName(name);
  // "Patients", "PATIENTS" and "patients.db" all give the key PATIENTS, hence one SharedTable.
  const std::string key = platform::UpperAscii(bare);
  const auto found = tables_.find(key);
  if (found != tables_.end()) return found->second;
  const auto path = platform::FindFileIgnoringCase(folder_, platform::PathName(bare) + ".db");
  if (!path) ThrowTableNotFound(bare, folder_);
  auto table = std::make_shared<SharedTable>(bare, ParadoxTable::Open(*path, ParadoxTable::Mode::ReadWrite));
  // Reached only when Open has succeeded, so a failed opening leaves no entry and the next call
  // tries again.
  tables_.emplace(key, table);
  return table;
}

std::unique_ptr<Cursor> ParadoxConnection::OpenTable(const std::string& name,
                                                     const std::string& indexFieldNames) {
  // The index fields are searched on demand: the shared table builds the
  // index on the first Seek.
  (void)indexFieldNames;
  return std::make_unique<ParadoxCursor>(Table(name), true);
}

void ParadoxConnection::EmptyTable(const std::string& name) { Table(name)->Empty(); }

std::unique_ptr<Cursor> ParadoxConnection::OpenQuery(const std::string& sql, const ParamList& params,
                                                     bool live) {
  return sql_.Open(sql, params, live);
}

int64_t ParadoxConnection::Execute(const std::string& sql, const ParamList& params) {
  return sql_.Execute(sql, params);
}

std::vector<std::string> ParadoxConnection::TableNames() {
  std::vector<std::string> entries;
  if (const int error = platform::Env::Current().List(folder_, entries)) {
    if (!platform::DirectoryExists(folder_))
      throw EngineError("Le dossier de la base " + platform::ShownPath(folder_) + " n'existe pas.");
    throw EngineError("Le dossier de la base " + platform::ShownPath(folder_) +
                      platform::Ansi(" ne peut pas être lu : ") + platform::IoErrorText(error) + ".");
  }
  std::vector<std::string> names;
  for (std::string& name : entries) {
    // A table is named by a text of the program: a file that Windows-1252
    // cannot spell is no table of the base.
    const std::string table = platform::Utf8ToAnsi(name);
    if (EndsWithDb(name) && platform::PathName(table) == name &&
        platform::FileExists(platform::AddBackslash(folder_) + name)) {
      // The name keeps its ending, which BareTableName takes off again when the name comes back to
      // Table.
      names.push_back(table);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ParadoxConnection::CreateTable(const TableSchema& schema) {
  const std::string bare = BareTableName(schema.name);
  // Letter case is ignored here too: PATIENTS.DB beside patients.db would be two files for one key
  // of `tables_`.
  if (platform::FindFileIgnoringCase(folder_, platform::PathName(bare) + ".db")) {
    throw EngineError("La table " + bare + " existe d\xE9j\xE0 dans le dossier " + platform::ShownPath(folder_) + ".");
  }
  CreateOptions options;
  options.version = 7;
  options.codePage = codePage_;
  TableSchema named = schema;
  named.name = bare;
  auto table = ParadoxTable::Create(folder_ + platform::PathName(bare) + ".DB", named, options);
  // Assigned rather than emplaced: the map may still hold a table of this name whose file has gone
  // from the folder, and emplace would keep that old entry.
  tables_[platform::UpperAscii(bare)] = std::make_shared<SharedTable>(bare, std::move(table));
}

void ParadoxConnection::AddField(const std::string& table, const FieldDef& field) {
  const std::shared_ptr<SharedTable> shared = Table(table);
  for (const FieldDef& existing : shared->Fields()) {
    if (platform::EqualsIgnoreAsciiCase(existing.name, field.name)) {
      throw EngineError("Le champ " + field.name + " existe d\xE9j\xE0 dans la table " + shared->Name() + ".");
    }
  }
  // Cursors already open keep the field list they started with; ParadoxCursor::TableRow fills in
  // the new field when they write.
  shared->AddField(field);
}

std::vector<FieldDef> ParadoxConnection::TableFields(const std::string& table) { return Table(table)->Fields(); }

bool ParadoxConnection::AcceptsAnyText(const std::string& table, const std::string& column) {
  for (const FieldDef& field : Table(table)->Fields()) {
    if (platform::UpperAscii(field.name) == platform::UpperAscii(column)) return field.type == FieldType::Memo;
  }
  return false;
}

ParadoxConnection::~ParadoxConnection() {
  for (const auto& [name, table] : tables_) {
    // Caught table by table: an exception must not leave a destructor, and one failure must not
    // keep the other indexes from being written.
    try {
      table->WriteIndex();
    } catch (const std::exception&) {
      // The table's journal says that its .PX is behind.
    }
  }
}

void ParadoxConnection::Flush() {
  // The first failure ends the loop, so the tables after it, in name order, are not reached by
  // this call.
  for (const auto& [name, table] : tables_) table->WriteIndex();
}

}  // namespace engine::paradox
