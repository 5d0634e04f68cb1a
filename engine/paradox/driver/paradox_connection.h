// An open folder of Paradox tables.
//
// A table is the folder's "NAME.db" file, found without regard to letter
// case ("Patients" opens patients.db or PATIENTS.DB). Each table is opened
// once, for reading and writing (which locks it against other writers), on
// first use, and stays open with the connection: every cursor and statement
// of the connection shares it, so a row written through one is seen by all.
//
// Tables are created in version 7 with the connection's code page: 437
// unless the parameter LANGDRIVER names an ANSI driver (code page 1252).
// The search indexes of a schema are not written to disk: searches build
// them in memory (shared_table.h). A table cursor walks the rows in the
// table's own order whatever index fields it is opened with; they only
// name what Seek will be asked about.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "engine/paradox/driver/local_sql_executor.h"
#include "engine/paradox/driver/shared_table.h"

namespace engine::paradox {

class ParadoxConnection : public Connection {
 public:
  ParadoxConnection(std::string folder, int codePage);
  ParadoxConnection(const ParadoxConnection&) = delete;  // its statements refer to it
  // Writes the primary indexes left behind, even of tables that a cursor
  // still holds open (a failure leaves them to the next opening).
  ~ParadoxConnection() override;
  ParadoxConnection& operator=(const ParadoxConnection&) = delete;

  const std::string& Folder() const { return folder_; }
  int CodePage() const { return codePage_; }

  bool IsSqlServer() const override { return false; }
  std::unique_ptr<Cursor> OpenTable(const std::string& name, const std::string& indexFieldNames) override;
  void EmptyTable(const std::string& name) override;
  std::unique_ptr<Cursor> OpenQuery(const std::string& sql, const ParamList& params, bool live) override;
  int64_t Execute(const std::string& sql, const ParamList& params) override;
  std::vector<std::string> TableNames() override;
  void CreateTable(const TableSchema& schema) override;
  void AddField(const std::string& table, const FieldDef& field) override;
  std::vector<FieldDef> TableFields(const std::string& table) override;
  // A memo field holds any text.
  bool AcceptsAnyText(const std::string& table, const std::string& column) override;
  // Writes the primary indexes that the tables' changes left behind.
  void Flush() override;

  // The open table of that name, opened on first use; raises EngineError
  // (TableNotFound) when the folder has no such table.
  std::shared_ptr<SharedTable> Table(const std::string& name);

 private:
  std::string folder_;  // with its trailing separator
  int codePage_;
  std::map<std::string, std::shared_ptr<SharedTable>> tables_;  // by upper-cased name
  LocalSqlExecutor sql_;
};

// The code page that a LANGDRIVER parameter asks for: 437 for "" (the
// default), "intl" and "ascii"; 1252 for the ANSI drivers ("ANSIINTL",
// "DBWINWE0", "DBWINUS0", "ANSII850", "ANSISPAN", "BLLT1FR0"); names in any
// case. Raises EngineError for any other name.
int CodePageOfLanguageDriver(const std::string& languageDriver);

}  // namespace engine::paradox
