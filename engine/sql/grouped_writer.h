// A grouped writer runs the write queue's groups on one connection through
// the server's own library, QtSql left out. A group is the rows of one
// table and shape that go to the server together: one multi-row INSERT or
// grouped UPDATE (or, on PostgreSQL, one COPY). That is the only meaning
// of "group" on the write path.
//
// The session runs the writer on a thread of its own (background_write.h),
// which QtSql's objects do not serve. Statements are prepared once per
// text and kept until the writer is destroyed, which must happen before
// the connection closes. The writer is called on one thread at a time,
// while the session leaves the connection alone.
//
// Each server has its writer in a file of its own: sqlite_grouped_writer.h,
// postgresql_grouped_writer.h, odbc_grouped_writer.h; the dialect makes it
// (SqlDialect::MakeGroupedWriter).
#pragma once

#include <QVariant>
#include <string>
#include <vector>

#include "engine/sql/transaction_step.h"

namespace engine::sql {

// The rows of one table and shape, as values, with the one statement that
// writes them all through QtSql: what the session runs when the writer
// does not take it, so that QtSql tells the server's refusal.
struct RowGroup {
  enum class Kind {
    Insert,     // every column of the table named, in table order
    Update,     // `columns` set, by `conditionColumns`
    Statement,  // no rows: a statement of the queue's own (statistics)
  };
  Kind kind = Kind::Statement;
  std::string table;                          // as statements name it
  std::vector<std::string> columns;           // as statements name them
  std::vector<std::string> conditionColumns;  // Update
  size_t rows = 0;
  std::vector<QVariant> values;  // row after row, each row's in the order of `sql`'s '?'
  std::string sql;
};

class GroupedWriter {
 public:
  virtual ~GroupedWriter() = default;
  // Writes the group, the server reading each value as it reads it from
  // QtSql. True: the server accepted it. False: it did nothing, or the
  // server refused it; the session then runs `group.sql` through QtSql,
  // which reports the refusal as it does for any statement.
  virtual bool Write(const RowGroup& group) { return Run(group.sql, group.values); }
  // Runs `sql` ('?' placeholders) with `binds`, as Write.
  virtual bool Run(const std::string& sql, const std::vector<QVariant>& binds) = 0;
  // Whether the steps of the transaction may go through RunStep too, in
  // order with the groups: a refused one then leaves the transaction as it
  // was, to be tried again through QtSql.
  virtual bool RunsTransactionSteps() const { return false; }
  // Runs `step`, whose statement on this server is `statement` (the
  // dialect's TransactionStatement; "" when the server has none for it).
  virtual bool RunStep(TransactionStep /*step*/, const std::string& /*statement*/) { return false; }
  // Whether a refused group leaves the server's transaction aborted, to be
  // taken back to the last savepoint and written again before anything
  // else.
  virtual bool RefusalAbortsTransaction() const { return false; }
};

}  // namespace engine::sql
