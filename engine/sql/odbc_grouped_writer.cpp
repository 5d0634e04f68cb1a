/*
 * Runs grouped write statements on one ODBC connection, preparing each SQL text at its first use
 * and keeping it under that text, so that a later run of the same text only binds and executes.
 */
#include "engine/sql/odbc_grouped_writer.h"

namespace engine::sql {

std::unique_ptr<GroupedWriter> OdbcGroupedWriter::Make(const QSqlDatabase& db, bool wideTexts) {
  void* connection = OdbcStatement::ConnectionHandle(db);
  if (connection == nullptr) return nullptr;
  return std::unique_ptr<GroupedWriter>(new OdbcGroupedWriter(connection, wideTexts));
}

bool OdbcGroupedWriter::Run(const std::string& sql, const std::vector<QVariant>& binds) {
  auto found = statements_.find(sql);
  QSqlError error;
  if (found == statements_.end()) {
    // A 129th distinct text empties the whole map first; each statement's destructor frees its
    // handle.
    if (statements_.size() >= kMaxStatements) statements_.clear();
    std::unique_ptr<OdbcStatement> statement = OdbcStatement::Prepare(connection_, sql, error, wideTexts_);
    if (!statement) return false;
    found = statements_.emplace(sql, std::move(statement)).first;
  }
  // The refusal itself is told by QtSql, which runs the statement again.
  return found->second->Execute(binds, error);
}

}  // namespace engine::sql
