// What differs between the SQL servers the SQL driver talks to: how to
// connect, the column types, where the metadata lives, how values travel.
//
// Text crosses this boundary as Unicode (QString) and is Windows-1252 bytes
// on our side. Dates and times go as the server's own types, except on
// SQLite, which has none: there a date, and a date and time, are both kept
// as the text "yyyy-MM-dd hh:mm:ss" (".zzz" added when there are
// milliseconds), so that a date compares equal to the same day at midnight
// whichever of the two kinds a statement gives, as on the other servers.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/field_def.h"
#include "engine/sql/grouped_writer.h"
#include "engine/sql/queueable_table.h"
#include "engine/sql/sql_timeouts.h"
#include "engine/sql/transaction_step.h"
#include "engine/value.h"

namespace platform {
class ExclusiveFileLock;
}

namespace engine::sql {

class SqlSession;

enum class SqlFlavour { MsSql, PostgreSql, Sqlite };

class SqlDialect {
 public:
  virtual ~SqlDialect() = default;

  // "MSSQL", "POSTGRESQL" or "SQLITE".
  virtual std::string DriverName() const = 0;
  // The QtSql driver: "QODBC", "QPSQL" or "QSQLITE".
  virtual QString QtDriver() const = 0;
  // Sets the connection up from the database's "NAME=value" parameters.
  // Returns the password given, so that messages can mask it ("" if none).
  virtual std::string Configure(QSqlDatabase& db, const std::vector<std::string>& params) const = 0;
  // Statements run once the connection is open.
  virtual std::vector<std::string> SessionSetup() const { return {}; }
  // The server and base as messages name them, from the same parameters.
  virtual std::string ServerDescription(const std::vector<std::string>& params) const = 0;

  // Takes the lock that keeps a second import off the base (SqlSession::
  // TryHoldBase); `fileLock` receives what must stay open while it is held,
  // if anything. False when another session holds it.
  virtual bool TryHoldBase(SqlSession& session,
                           std::unique_ptr<platform::ExclusiveFileLock>& fileLock) const = 0;
  // Gives the lock back early (it goes with the connection anyway).
  virtual void ReleaseBase(SqlSession&) const {}
  // What the user can do when the login failed with `error`, added to the
  // server's message ("" when the message says it all); `params` are the
  // database's.
  virtual std::string LoginFailureAdvice(const QSqlError& /*error*/, const std::vector<std::string>& /*params*/) const {
    return "";
  }

  // The column type of a field in CREATE TABLE and ALTER TABLE.
  virtual std::string ColumnType(const FieldDef& field) const = 0;
  // CREATE TABLE for a schema whose names are plain identifiers.
  virtual std::string CreateTableStatement(const TableSchema& schema) const;
  // An identifier as generated SQL writes it (already a plain name).
  virtual std::string Quote(const std::string& name) const { return name; }
  // A name from the server as the program sees it.
  virtual std::string ReportedName(const QString& name) const;

  virtual std::vector<std::string> TableNames(SqlSession& session) const = 0;
  // Empty when the table does not exist.
  virtual std::vector<FieldDef> TableFields(SqlSession& session, const std::string& table) const = 0;
  virtual std::vector<std::string> PrimaryKey(SqlSession& session, const std::string& table) const = 0;
  // The fields of the rows an executed statement returns.
  virtual std::vector<FieldDef> ResultFields(const QSqlQuery& query) const;
  // The fields of rows whose columns QtSql describes as `record` (also
  // rows read outside QtSql, odbc_statement.h).
  std::vector<FieldDef> RecordFields(const QSqlRecord& record) const;

  // A value as bound to a statement; `target` is the type of the column it
  // goes to, when known.
  virtual QVariant Bind(const Value& value, std::optional<FieldType> target) const;
  // A value read from the server into a field of `def`.
  virtual Value Read(const QVariant& value, const FieldDef& def) const;

  // Whether INSERT and UPDATE can hand back the row as written
  // ("RETURNING *"): the row then carries the server's defaults.
  virtual bool HasReturning() const { return true; }
  // The WHERE clause, and the form of the statement, that touches exactly one
  // row of a table without primary key among the rows matching `condition`.
  // `verbAndTable` is "UPDATE T SET ..." or "DELETE FROM T".
  virtual std::string SingleRowStatement(const std::string& verbAndTable, const std::string& table,
                                         const std::string& condition) const = 0;
  // The statement of a step of a transaction on this server ("" when the
  // step has none: SQL Server releases no savepoint). Begin, Commit and
  // Rollback go through QtSql's own calls on the session's thread; their
  // statements serve the grouped writers.
  virtual std::string TransactionStatement(TransactionStep step) const;
  // Whether a memo or blob column can be compared with '=' in a WHERE.
  virtual bool ComparesLongText() const { return true; }

  virtual bool IsKeyViolation(const QSqlError& error) const = 0;
  // A statement giving a number that changes whenever any connection
  // changes the schema, when prepared statements must not outlive such a
  // change; "" when the server re-prepares them itself.
  virtual std::string SchemaVersionStatement() const { return ""; }
  // Whether a prepared statement failed only because its table changed
  // since it was prepared (it then runs again, prepared anew).
  virtual bool IsStalePlan(const QSqlError&) const { return false; }
  // Whether the statement or login failed because the server did not answer
  // within the time allowed, or no longer answers at all.
  virtual bool IsTimeout(const QSqlError&) const { return false; }
  // The server's message as the user reads it.
  virtual QString ErrorText(const QSqlError& error) const;

  // `table` (as a statement names it) described for the write queue, or
  // none when the queue must leave its writes alone.
  virtual std::optional<QueueableTable> QueueableFacts(SqlSession&, const std::string& /*table*/) const {
    return std::nullopt;
  }
  // A statement that refreshes the planner's statistics of `table`, run
  // before grouped updates conditioned on other columns than its key as
  // the table grows; "" when the server plans them well without.
  virtual std::string StatisticsStatement(const std::string& /*table*/) const { return ""; }
  // One UPDATE of `rows` rows, each bound as its `setColumns` values then
  // its `keyColumns` values (`casts`: the type of each, in that order).
  virtual std::string GroupedUpdateStatement(const std::string& /*table*/,
                                             const std::vector<std::string>& /*setColumns*/,
                                             const std::vector<std::string>& /*keyColumns*/,
                                             const std::vector<std::string>& /*casts*/,
                                             size_t /*rows*/) const {
    return "";
  }
  // Whether INSERT, UPDATE, DELETE and SELECT go through the ODBC interface
  // itself (odbc_statement.h) rather than through QtSql's own binding.
  virtual bool PreparesThroughOdbc() const { return false; }
  // The server's grouped writer on the connection `db` (grouped_writer.h);
  // null when the dialect has none.
  virtual std::unique_ptr<GroupedWriter> MakeGroupedWriter(const QSqlDatabase& /*db*/) const { return nullptr; }
};

// For the dialects' QueueableFacts: the table's key from (position in the
// key, column) pairs; false when the table has no primary key.
bool SetQueueableKey(QueueableTable& facts, std::vector<std::pair<int64_t, int>> positions);

// "UPDATE table AS qn_target SET a = qn_rows.<v1>, ... FROM (VALUES row,
// row, ...) AS qn_rows<alias> WHERE qn_target.k = qn_rows.<vn> AND ...",
// the values of `rows` rows, `valueName(i)` naming the i-th (from 0).
std::string GroupedUpdate(const std::string& table, const std::vector<std::string>& setColumns,
                          const std::vector<std::string>& keyColumns, const std::string& row, size_t rows,
                          const std::string& alias, std::string (*valueName)(size_t));

// PostgreSQL through QPSQL, or through QODBC and the ODBC driver named by
// the parameter ODBC DRIVER when there is one.
std::unique_ptr<SqlDialect> MakePostgreSqlDialect(bool throughOdbc = false);
std::unique_ptr<SqlDialect> MakeSqliteDialect();
std::unique_ptr<SqlDialect> MakeMsSqlDialect();
std::unique_ptr<SqlDialect> MakeDialect(SqlFlavour flavour);
// The dialect for a database of these parameters.
std::unique_ptr<SqlDialect> MakeDialect(SqlFlavour flavour, const std::vector<std::string>& params);

// Helpers shared by the dialects.
//
// A field type written by CREATE TABLE, read back: "VARCHAR(30)" -> Alpha 30.
FieldDef FieldFromDeclaredType(const std::string& name, const std::string& declaredType);
// A date or time of a value as the ISO text "yyyy-MM-dd", "hh:mm:ss[.zzz]",
// "yyyy-MM-dd hh:mm:ss[.zzz]".
QString IsoDate(const QDate& date);
QString IsoTime(const QTime& time);
QString IsoDateTime(const QDateTime& dateTime);

}  // namespace engine::sql
