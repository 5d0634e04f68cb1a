// One prepared statement on a QODBC connection, run through the ODBC
// interface itself: QODBC binds every parameter anew at each exec(), after
// which FreeTDS drops the statement's handle and prepares it again
// (sp_prepexec and sp_unprepare for every row), and it declares a text
// with the value's own length, so that the server compiles a plan for each
// set of lengths.
//
// Here each parameter is bound once, to buffers of the statement's own; an
// execution copies the values in and binds a parameter again only when its
// kind changes or its text outgrows the buffer. NULL never binds again: it
// keeps the parameter's declaration. FreeTDS then runs every execution
// through the handle it prepared (sp_execute): one request per row.
//
// Declarations (what FreeTDS declares to the server):
//   text     VARCHAR(8000), or VARCHAR(MAX) beyond 8000 characters (and
//            from then on for that parameter); sent as UTF-8, which
//            FreeTDS converts to the code page of the server
//            (ClientCharset=UTF-8, odbc_connection_string.h)
//   bytes    VARBINARY(8000), or VARBINARY(MAX) as for texts
//   integer  BIGINT     float  FLOAT     logical  BIT
//   date and time  DATETIME2(3)          time     TIME
// A NULL of no known kind is declared as text. With `wideTexts` (a driver
// that reads narrow texts in the locale's code page, psqlODBC's Unicode
// driver), texts go as UTF-16, declared WVARCHAR, as QODBC sends them.
//
// Reads run the same way: the rows come back through Query, read as QtSql
// reads them from a driver that hands texts over as UTF-8 (odbc_rows.h).
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::sql {

class OdbcStatement {
 public:
  // Null when `db` is no open QODBC connection; `error` is set when the
  // driver refused to prepare the statement.
  static std::unique_ptr<OdbcStatement> Prepare(const QSqlDatabase& db, const std::string& sql, QSqlError& error);
  // The same on the ODBC connection handle of a QODBC connection (see
  // ConnectionHandle), from any thread while QtSql leaves it alone.
  static std::unique_ptr<OdbcStatement> Prepare(void* connection, const std::string& sql, QSqlError& error,
                                                bool wideTexts = false);
  // The ODBC handle of an open QODBC connection; null for any other.
  static void* ConnectionHandle(const QSqlDatabase& db);
  ~OdbcStatement();
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  // Runs the statement with `binds`, in order. False with `error` set as
  // QODBC sets it (the server's messages, its last error number as the
  // native code) when the server refused.
  bool Execute(const std::vector<QVariant>& binds, QSqlError& error);
  // The statement's ODBC handle (SQLHSTMT), for SQLCancel from another thread.
  void* handle() const { return handle_; }
  // The rows the last execution changed; -1 when the server did not say.
  int64_t RowsAffected() const { return rowsAffected_; }

  // Runs a query with `binds` and reads every row it returns: `columns`
  // set first (empty when the statement returns no rows), then `row`
  // called with the values of each row in turn. False with `error` set as
  // for Execute.
  using RowReader = std::function<void(std::vector<QVariant>& values)>;
  bool Query(const std::vector<QVariant>& binds, QSqlRecord& columns, const RowReader& row, QSqlError& error);

 private:
  struct Parameter;
  OdbcStatement(void* statementHandle, size_t parameters, bool wideTexts);
  bool Bind(size_t index, const QVariant& value, QSqlError& error);
  // Binds `binds` and executes; false with `error` set, the statement
  // closed, when that failed.
  bool Start(const std::vector<QVariant>& binds, QSqlError& error);

  void* handle_;
  bool wideTexts_;
  std::vector<std::unique_ptr<Parameter>> parameters_;
  int64_t rowsAffected_ = -1;
};

}  // namespace engine::sql
