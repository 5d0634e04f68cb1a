// The write queue's statements through the ODBC interface on QODBC's own
// connection, so that they run on the background thread (QtSql's objects
// serve only the thread that made them) and bind as odbc_statement.h binds:
// each parameter once, to buffers of the statement's own. A statement of
// 500 rows of values is one request instead of 500.
//
// The queue keeps its statements within what each server takes: at most
// 1,000 values a statement for psqlODBC (which breaks past about 7,500
// parameters), 2,000 for SQL Server (2,100 a request), 500 rows (SQL
// Server takes 1,000 rows a VALUES list).
#pragma once

#include <QSqlDatabase>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sql/odbc_statement.h"
#include "engine/sql/sql_dialect.h"

namespace engine::sql {

class OdbcGroupedWriter : public GroupedWriter {
 public:
  // Null when `db` is no open QODBC connection. `wideTexts`: see
  // OdbcStatement::Prepare.
  static std::unique_ptr<GroupedWriter> Make(const QSqlDatabase& db, bool wideTexts);

  bool Run(const std::string& sql, const std::vector<QVariant>& binds) override;
  // A refused statement may leave the server's transaction aborted
  // (PostgreSQL): the session goes back to the group's savepoint.
  bool RefusalAbortsTransaction() const override { return true; }

 private:
  OdbcGroupedWriter(void* connection, bool wideTexts) : connection_(connection), wideTexts_(wideTexts) {}

  // The queue's texts are few (a shape per table, its rows in powers of
  // two): more means texts that come and go, started again.
  static constexpr size_t kMaxStatements = 128;

  void* connection_;
  bool wideTexts_;
  std::unordered_map<std::string, std::unique_ptr<OdbcStatement>> statements_;
};

}  // namespace engine::sql
