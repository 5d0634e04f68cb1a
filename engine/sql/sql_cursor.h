// The rows of a table or a statement on a SQL server, read at once when the
// cursor opens. A cursor on one table (a table, or a live "SELECT * FROM T")
// writes through: Insert, Update and Remove run a statement with the values
// bound, addressing the row by the table's primary key, or by all its
// original values when the table has none (then touching one row only).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/driver.h"
#include "engine/sql/row_key_index.h"
#include "engine/sql/sql_session.h"

namespace engine::sql {

// Where a cursor's rows are written.
struct WritableTable {
  std::string name;            // a plain (or schema-qualified) name
  std::vector<int> keyFields;  // the primary key; empty when there is none
};

class SqlCursor : public Cursor {
 public:
  SqlCursor(std::shared_ptr<SqlSession> session, RowSet rows, std::optional<WritableTable> table);

  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool First() override;
  bool Next() override;
  bool Last() override;
  void Read(std::vector<Value>& row) override;
  bool Updatable() const override { return table_.has_value(); }
  void Insert(const std::vector<Value>& row) override;
  void Update(const std::vector<Value>& row) override;
  bool Remove() override;
  bool Seek(const std::vector<int>& fieldIndexes, const std::vector<Value>& key) override;

 private:
  bool OnRow() const { return position_ < rows_.size(); }
  void RequireWritable() const;
  void RequireRow() const;
  // "A = ? AND B IS NULL ..." addressing `original`; binds appended.
  std::string RowCondition(const std::vector<Value>& original, std::vector<QVariant>& binds) const;
  // Runs an INSERT or UPDATE; returns the row as the server holds it, or
  // `written` when the server cannot hand it back. `changed` is set to
  // whether a row was touched.
  std::vector<Value> RunWrite(const std::string& sql, const std::vector<QVariant>& binds,
                              const std::vector<Value>& written, bool& changed);
  std::string Q(const std::string& name) const { return session_->dialect().Quote(name); }
  // Keeps the row as written, last, and goes to it.
  void AppendRow(std::vector<Value> stored);

  std::shared_ptr<SqlSession> session_;
  std::vector<FieldDef> fields_;
  std::vector<std::vector<Value>> rows_;
  std::optional<WritableTable> table_;
  size_t position_ = 0;  // rows_.size(): at the end
  RowKeyIndex index_;
};

}  // namespace engine::sql
