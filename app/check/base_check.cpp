#include "app/check/base_check.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/run/base_backup.h"
#include "database/connection_setup.h"
#include "database/database_notifier.h"
#include "database/destination_schema.h"
#include "database/prescription_table.h"
#include "database/sql_login.h"
#include "engine/database.h"
#include "engine/engine_error.h"
#include "engine/paradox/driver/paradox_connection.h"
#include "engine/paradox/files/code_page.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace app {
namespace {

using platform::AnsiToQString;

constexpr int kAnsiCodePage = 1252;

// What the check learns of one table of the base.
struct TableState {
  bool present = false;
  std::vector<engine::FieldDef> fields;
  std::string refusal;  // the engine's, empty when it takes the table
  int codePage = 0;     // a Paradox table's; 0 on a SQL server
};

// Implementations return a missing or refused table as a TableState instead of letting the
// EngineError out, so one bad table does not end the check of the others.
class BaseTables {
 public:
  virtual ~BaseTables() = default;
  virtual bool IsSql() const = 0;
  // The tables as the run lists them (connection.h: TableNames).
  virtual std::vector<std::string> Listed() = 0;
  virtual TableState Table(const std::string &name) = 0;
};

// The tables of a Paradox folder, each opened read-only and asked whether
// a writer may write it.
class ParadoxFolderTables : public BaseTables {
 public:
  explicit ParadoxFolderTables(const std::string &folder) : folder_(platform::AddBackslash(folder)) {}

  bool IsSql() const override { return false; }
  std::vector<std::string> Listed() override {
    return engine::paradox::ParadoxConnection(folder_, kAnsiCodePage).TableNames();
  }
  TableState Table(const std::string &name) override {
    TableState state;
    const std::optional<std::string> path = platform::FindFileIgnoringCase(folder_, name + ".db");
    if (!path) return state;
    // Set before the table is opened: a file that exists but cannot be opened counts as present
    // with a refusal, not as missing.
    state.present = true;
    try {
      const auto table = engine::paradox::ParadoxTable::Open(*path, engine::paradox::ParadoxTable::Mode::ReadOnly);
      state.fields = table->Fields();
      state.codePage = table->CodePage();
      // Comes after the fields and the code page are stored, so a refusal thrown here leaves both
      // filled in.
      table->RequireWritable();
    } catch (const engine::EngineError &error) {
      state.refusal = error.what();
    }
    return state;
  }

 private:
  std::string folder_;
};

// The tables of the base the run connects to, read through its connection.
class ConnectedTables : public BaseTables {
 public:
  explicit ConnectedTables(engine::Connection &connection) : connection_(connection) {}

  bool IsSql() const override { return connection_.IsSqlServer(); }
  std::vector<std::string> Listed() override { return connection_.TableNames(); }
  TableState Table(const std::string &name) override {
    TableState state;
    try {
      state.fields = connection_.TableFields(name);
      state.present = true;
    } catch (const engine::EngineError &error) {
      // Only this code means the table is absent; another engine error means it is there but
      // cannot be read, and is kept as a refusal.
      if (error.code() == engine::EngineErrorCode::TableNotFound) return state;
      state.present = true;
      state.refusal = error.what();
    }
    return state;
  }

 private:
  engine::Connection &connection_;
};

// The set-up asks nothing of the screen on a SQL base; were it to, the
// check says nothing.
class SilentNotifier : public database::DatabaseNotifier {
 public:
  void ShowWarning(const std::string &) override {}
  void ShowPlainMessage(const std::string &) override {}
  void BeepExclamation() override {}
};

// Place::File makes FormatProblem print neither record nor line, and the field goes in as the
// column: "Erreur : table X, colonne Y : ...".
ExportProblem TableProblem(ExportProblem::Severity severity, const std::string &table, const std::string &field,
                           const QString &message) {
  return {
      severity, QStringLiteral("table ") + AnsiToQString(table), ExportProblem::Place::File, 0, AnsiToQString(field),
      message};
}

ExportProblem BaseProblem(const std::string &baseFolder, const QString &message) {
  return {ExportProblem::Severity::Error,
          QStringLiteral("base ") + platform::PathToQString(baseFolder),
          ExportProblem::Place::File,
          0,
          {},
          message};
}

class Check {
 public:
  Check(const std::string &baseFolder, BaseTables &tables) : baseFolder_(baseFolder), tables_(tables) {}

  BaseCheck Run() {
    // Must be known before the loop, because NeededFields compares each table's name with it.
    prescriptionTable_ = database::RechercherTablePrescription(baseFolder_);
    if (prescriptionTable_ == database::kNoPrescriptionTable) WarnNoPrescriptionTable();
    std::set<std::string> seen;
    for (const std::string &name : TablesWrittenByARun(baseFolder_, tables_.Listed(), tables_.IsSql())) {
      // Names are compared upper-cased, so a table listed both as "Abc" and "ABC" is checked and
      // reported once.
      if (seen.insert(platform::UpperAscii(name)).second) CheckTable(name);
    }
    return std::move(result_);
  }

 private:
  void CheckTable(const std::string &name) {
    const TableState state = tables_.Table(name);
    if (!state.present) {
      AddError(name, {},
               QStringLiteral("la base n'a pas cette table, que l'importation écrit : elle s'arrêterait "
                              "dessus. Choisissez le dossier d'une base complète."));
      return;
    }
    // Returns before the fields are compared: when opening failed the list is empty, and each
    // needed field would be reported as missing too.
    if (!state.refusal.empty()) {
      AddError(name, {},
               AnsiToQString(state.refusal) + QStringLiteral(" (l'importation s'arrêterait sur cette table)."));
      return;
    }
    NoteCodePage(state.codePage);
    // Each lacking field gives its own error; fields the table holds beyond the schema's are
    // ignored.
    for (const engine::FieldDef &field : NeededFields(name)) {
      bool found = false;
      for (const engine::FieldDef &held : state.fields) {
        found = found || platform::EqualsIgnoreAsciiCase(held.name, field.name);
      }
      if (found) continue;
      AddError(name, field.name,
               QStringLiteral("la table n'a pas ce champ, que l'importation écrit : elle s'arrêterait "
                              "dessus. Ajoutez-le à la table avec le logiciel de la base."));
    }
  }

  // The schema's fields of the table; for the prescription table those of
  // the schema's own; none for another DATA table, which the purge only
  // empties.
  std::vector<engine::FieldDef> NeededFields(const std::string &name) const {
    static const std::vector<engine::TableSchema> kSchema = database::DestinationTables({false});
    const bool prescriptions = platform::EqualsIgnoreAsciiCase(name, prescriptionTable_);
    if (!prescriptions && platform::UpperAscii(name).compare(0, 4, "DATA") == 0) return {};
    const engine::TableSchema *schema =
        database::FindTable(kSchema, prescriptions ? std::string(database::kPrescriptionTable) : name);
    if (schema == nullptr) return {};
    std::vector<engine::FieldDef> fields = schema->fields;
    // The prescriptions stage numbers its rows in the table's own key:
    // "<table>_ID" on a SQL server, the first field of a Paradox table.
    if (prescriptions && !fields.empty()) {
      if (tables_.IsSql()) {
        fields.front().name = name + "_ID";
      } else {
        fields.erase(fields.begin());
      }
    }
    return fields;
  }

  void NoteCodePage(int codePage) {
    if (codePage == 0 || codePage == kAnsiCodePage || !engine::paradox::IsSupportedCodePage(codePage)) return;
    // The first DOS code page met is kept, except that 437 replaces it: tables in 850, 437 and 850
    // again give 437.
    if (!result_.dosCodePage || codePage == 437) result_.dosCodePage = codePage;
  }

  void WarnNoPrescriptionTable() {
    result_.problems.push_back(
        {ExportProblem::Severity::Warning,
         QStringLiteral("EDITOR.INI"),
         ExportProblem::Place::File,
         0,
         {},
         QStringLiteral("aucune table de la section DataBases n'est décrite comme table de prescriptions : "
                        "l'importation ne reprendra pas les prescriptions.")});
  }

  void AddError(const std::string &table, const std::string &field, const QString &message) {
    result_.problems.push_back(TableProblem(ExportProblem::Severity::Error, table, field, message));
  }

  const std::string &baseFolder_;
  BaseTables &tables_;
  std::string prescriptionTable_;
  BaseCheck result_;
};

// A base that is not a Paradox folder, connected as the run connects to it.
BaseCheck CheckServerBase(const std::string &baseFolder) {
  const std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
  database::EnvironmentPasswordSource passwords;
  SilentNotifier notifier;
  database::ConnectionSetup setup(*session, passwords, notifier, platform::ProgramDirectory());
  engine::Database database(*session);
  if (!setup.InitDatabase(baseFolder, database)) {
    return {{BaseProblem(baseFolder, QStringLiteral("aucune base de données n'est définie : le dossier ne "
                                                    "contient ni tables Paradox ni GRAVOTIK.VER qui nomme "
                                                    "une base SQL."))},
            {}};
  }
  try {
    database.Connect();
  } catch (const std::exception &error) {
    database::ForgetPassword(database);
    return {
        {BaseProblem(baseFolder, QStringLiteral("la connexion à la base a échoué : ") + AnsiToQString(error.what()))},
        {}};
  }
  database::ForgetPassword(database);
  return CheckConnectedBase(baseFolder, database);
}

}  // namespace

BaseCheck CheckConnectedBase(const std::string &baseFolder, engine::Database &database) {
  // A Paradox base's tables are opened as files: an alias may lead the
  // connection to a folder other than the base's.
  if (const auto *paradox = dynamic_cast<const engine::paradox::ParadoxConnection *>(&database.connection())) {
    ParadoxFolderTables tables(paradox->Folder());
    return Check(baseFolder, tables).Run();
  }
  ConnectedTables tables(database.connection());
  return Check(baseFolder, tables).Run();
}

// The base the run would connect to: a SQL server that GRAVOTIK.VER names
// even beside Paradox tables. The stages' rules follow the run's flavour,
// which the tables in the folder decide.
BaseCheck CheckBase(const std::string &baseFolder) {
  BaseCheck check;
  if (database::SetsUpASqlServer(baseFolder)) {
    check = CheckServerBase(baseFolder);
  } else {
    ParadoxFolderTables tables(baseFolder);
    check = Check(baseFolder, tables).Run();
  }
  check.sqlBase = !database::IsParadoxBase(platform::AddBackslash(baseFolder));
  return check;
}

}  // namespace app
