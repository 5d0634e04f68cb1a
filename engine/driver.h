// The seam between the dataset front (Table, Query) and a database driver.
//
// A driver turns a database's parameters into a Connection; a connection
// opens cursors on tables and statements. The Paradox driver reads and
// writes table files itself; the SQL driver hands statements to QtSql.
// Every failure is raised as EngineError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/field_def.h"
#include "engine/value.h"

namespace engine {

// A named parameter of a statement (":name" in the text, without the colon).
struct Param {
  std::string name;
  Value value;
};
using ParamList = std::vector<Param>;

// An open set of rows: a table, or the rows a statement returns.
class Cursor {
 public:
  virtual ~Cursor() = default;

  virtual const std::vector<FieldDef>& Fields() const = 0;

  // Moves to the first, next or last row; false when there is none, the
  // cursor then standing at its end.
  virtual bool First() = 0;
  virtual bool Next() = 0;
  virtual bool Last() = 0;

  // The current row, one value per field. Only while standing on a row.
  virtual void Read(std::vector<Value>& row) = 0;

  // Keeps the current row as it is now, for ReadHeld to give it later even
  // when the table was written meanwhile, until the cursor moves or writes.
  // A cursor that cannot returns false: the caller Reads at once.
  virtual bool HoldRow() { return false; }
  // The row kept by the last HoldRow.
  virtual void ReadHeld(std::vector<Value>& row) { Read(row); }

  // Whether Insert, Update and Remove are allowed (a table, a live result).
  virtual bool Updatable() const = 0;
  // Adds a row, one value per field (null where unset). Afterwards the
  // cursor stands on the new row. A refusal raises EngineError and leaves
  // nothing of the row written.
  virtual void Insert(const std::vector<Value>& row) = 0;
  // Replaces the current row; the cursor stays on it.
  virtual void Update(const std::vector<Value>& row) = 0;
  // Deletes the current row; the cursor then stands on the row that
  // followed it and returns true, or stands at its end and returns false.
  virtual bool Remove() = 0;

  // Moves to the first row whose fields at `fieldIndexes` equal `key` (one
  // value per field, already of the field's type). False when none does;
  // the cursor then stays on the row where it stood.
  virtual bool Seek(const std::vector<int>& fieldIndexes,
                    const std::vector<Value>& key) = 0;
};

// One open database.
class Connection {
 public:
  virtual ~Connection() = default;

  // Whether this is a SQL server (statements go to the server as written)
  // rather than a folder of table files.
  virtual bool IsSqlServer() const = 0;

  // Opens a table by name (a Paradox name is found without regard to letter
  // case and with or without ".db"). `indexFieldNames` ("A;B", may be empty)
  // names the fields that Seek will be asked about, so that the driver can
  // keep an index on them.
  virtual std::unique_ptr<Cursor> OpenTable(const std::string& name,
                                            const std::string& indexFieldNames) = 0;
  // Deletes every row of a table at once.
  virtual void EmptyTable(const std::string& name) = 0;

  // Runs a statement that returns rows. `sql` is the statement with its
  // ":name" parameters as written (engine/sql_text.h finds them); `params`
  // gives their values by name. A live cursor accepts Insert, Update and
  // Remove when the statement reads all fields of one table.
  virtual std::unique_ptr<Cursor> OpenQuery(const std::string& sql,
                                            const ParamList& params, bool live) = 0;
  // Runs a statement that returns no rows; returns the number of rows it
  // changed.
  virtual int64_t Execute(const std::string& sql, const ParamList& params) = 0;

  // The tables of the database as the flavour lists them: a Paradox folder
  // gives its "*.db" file names with their extension, system tables
  // included; a SQL server its user tables.
  virtual std::vector<std::string> TableNames() = 0;

  virtual void CreateTable(const TableSchema& schema) = 0;
  // Adds a field at the end of a table, keeping every row and value.
  virtual void AddField(const std::string& table, const FieldDef& field) = 0;
  // The fields of a table, in table order.
  virtual std::vector<FieldDef> TableFields(const std::string& table) = 0;

  // Whether a text without NUL characters, written into `column` of rows
  // of `table` already there, is certain to be accepted: nothing but the
  // column's kind decides, and it takes any text. A caller may then gather
  // what it appends to such rows and write each once, with no refusal to
  // tell at the time of each piece. False when not certain.
  virtual bool AcceptsAnyText(const std::string& /*table*/, const std::string& /*column*/) { return false; }
  // Makes every write so far visible to other connections (a SQL server's
  // writes are committed in groups). Raises EngineError when refused.
  virtual void Flush() {}

  // The run's transaction on a SQL server: every write from BeginRun on is
  // kept as one by CommitRun, or undone as one by RollbackRun (or by the
  // server when the connection is lost first). RollbackRun raises nothing
  // and returns whether there was a run's transaction to undo. A folder of
  // tables has none: its run is undone from its backup.
  virtual void BeginRun() {}
  virtual void CommitRun() { Flush(); }
  virtual bool RollbackRun() { return false; }

  // Takes the base for this connection alone, so that no second import
  // works on it meanwhile: held until ReleaseBase, the end of the connection
  // or of the process. False when another connection holds it. A folder of
  // tables is held by its tables' own locks: always true.
  virtual bool TryHoldBase() { return true; }
  virtual void ReleaseBase() {}
};

class Driver {
 public:
  virtual ~Driver() = default;
  // "PARADOX", "MSSQL", "POSTGRESQL" or "SQLITE".
  virtual std::string Name() const = 0;
  // `params` are the database's "NAME=value" lines (PATH=..., SERVER NAME=...).
  virtual std::unique_ptr<Connection> Connect(const std::vector<std::string>& params) = 0;
};

}  // namespace engine
