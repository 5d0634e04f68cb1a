// A database on a SQL server: the Connection of the SQL driver.
//
// Statements go to the server as written, their ":name" parameters bound
// by name as values, never written into the text. Table and field names
// that the driver writes into SQL of its own (OpenTable, EmptyTable,
// CreateTable, AddField, live cursors) must be plain names
// ([A-Za-z_][A-Za-z0-9_]*, optionally "schema.name"); any other raises
// EngineError before anything reaches the server.
#pragma once

#include <memory>

#include "engine/driver.h"
#include "engine/sql/sql_session.h"

namespace engine::sql {

class SqlConnection : public Connection {
 public:
  explicit SqlConnection(std::shared_ptr<SqlSession> session);
  ~SqlConnection() override;

  bool IsSqlServer() const override { return true; }
  std::unique_ptr<Cursor> OpenTable(const std::string& name,
                                    const std::string& indexFieldNames) override;
  void EmptyTable(const std::string& name) override;
  std::unique_ptr<Cursor> OpenQuery(const std::string& sql, const ParamList& params,
                                    bool live) override;
  int64_t Execute(const std::string& sql, const ParamList& params) override;
  std::vector<std::string> TableNames() override;
  void CreateTable(const TableSchema& schema) override;
  void AddField(const std::string& table, const FieldDef& field) override;
  std::vector<FieldDef> TableFields(const std::string& table) override;
  bool AcceptsAnyText(const std::string& table, const std::string& column) override;
  void Flush() override;
  void BeginRun() override;
  void CommitRun() override;
  bool RollbackRun() override;
  bool TryHoldBase() override;
  void ReleaseBase() override;

 private:
  // The cursor over the rows of `sql` on `table`, written through.
  std::unique_ptr<Cursor> OpenWritable(const std::string& table, const std::string& sql,
                                       const std::vector<QVariant>& binds);

  std::shared_ptr<SqlSession> session_;
};

// The table a "SELECT * FROM <table>" statement reads, optionally followed
// by WHERE or ORDER BY; empty for any other statement.
std::string SingleTableOfSelectAll(const std::string& sql);

}  // namespace engine::sql
