/*
 * Moves a position over rows held in memory and, when the cursor has a table, writes changes
 * through the session. Each change goes to the session first and the rows are altered only after
 * that call returns, so an exception leaves them as they were. Update and Remove address the row
 * with RowCondition; Insert and Update take what to keep from RunWrite, unless the session queues
 * the insert. Seek uses an index of row positions, which every change to the rows must update or
 * invalidate.
 */
#include "engine/sql/sql_cursor.h"

#include "engine/engine_error.h"
#include "platform/ansi_text.h"

namespace engine::sql {

using platform::Ansi;

SqlCursor::SqlCursor(std::shared_ptr<SqlSession> session, RowSet rows,
                     std::optional<WritableTable> table)
    : session_(std::move(session)),
      fields_(std::move(rows.fields)),
      rows_(std::move(rows.rows)),
      table_(std::move(table)) {}

bool SqlCursor::First() {
  position_ = 0;
  return OnRow();
}

bool SqlCursor::Next() {
  // Stops at rows_.size(), so repeated calls at the end stay there and return false.
  if (OnRow()) ++position_;
  return OnRow();
}

bool SqlCursor::Last() {
  // The empty case is apart because size() - 1 would wrap around.
  position_ = rows_.empty() ? 0 : rows_.size() - 1;
  return OnRow();
}

void SqlCursor::Read(std::vector<Value>& row) {
  RequireRow();
  row = rows_[position_];
}

void SqlCursor::RequireWritable() const {
  if (!table_) throw EngineError(Ansi("Impossible de modifier un ensemble de données en lecture seule"));
}

void SqlCursor::RequireRow() const {
  if (!OnRow()) throw EngineError(Ansi("Aucun enregistrement en cours"));
}

std::string SqlCursor::RowCondition(const std::vector<Value>& original,
                                    std::vector<QVariant>& binds) const {
  // The key fields address the row; without a key, all fields do, except blobs where the dialect
  // cannot compare them. For a keyless row A = 7, B null the result is "A = ? AND B IS NULL" with
  // one value bound.
  std::vector<int> fields = table_->keyFields;
  if (fields.empty()) {
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
      if (IsBlobType(fields_[i].type) && !session_->dialect().ComparesLongText()) continue;
      fields.push_back(i);
    }
  }
  std::string condition;
  for (int i : fields) {
    if (!condition.empty()) condition += " AND ";
    // "= NULL" is not true for any row in SQL, so a null needs IS NULL and takes no placeholder.
    if (original[i].IsNull()) {
      condition += Q(fields_[i].name) + " IS NULL";
    } else {
      condition += Q(fields_[i].name) + " = ?";
      binds.push_back(session_->dialect().Bind(original[i], fields_[i].type));
    }
  }
  return condition;
}

std::vector<Value> SqlCursor::RunWrite(const std::string& sql, const std::vector<QVariant>& binds,
                                       const std::vector<Value>& written, bool& changed) {
  // With RETURNING, one round trip both tells whether a row was touched and brings it back with
  // what the server filled in or converted. Otherwise the count of changed rows decides, and the
  // written values stand for the stored ones.
  if (session_->dialect().HasReturning()) {
    RowSet returned = session_->Select(sql + " RETURNING *", binds, &fields_);
    changed = !returned.rows.empty();
    // A returned row of another width would not line up with fields_, so the written values are
    // kept instead.
    if (changed && returned.rows[0].size() == fields_.size()) return std::move(returned.rows[0]);
    return written;
  }
  changed = session_->Execute(sql, binds) > 0;
  return written;
}

void SqlCursor::Insert(const std::vector<Value>& row) {
  RequireWritable();
  WriteStatement shape;
  shape.table = Q(table_->name);
  std::vector<QVariant> binds;
  for (size_t i = 0; i < fields_.size() && i < row.size(); ++i) {
    // Null columns are left out of the statement, which lets the table's defaults apply to them.
    if (row[i].IsNull()) continue;
    shape.columns.push_back(Q(fields_[i].name));
    binds.push_back(session_->dialect().Bind(row[i], fields_[i].type));
  }
  // A row the queue takes is stored as written: its table has no default.
  int64_t queued = 0;
  if (!shape.columns.empty() && session_->TryQueueRow(shape, binds, queued)) {
    AppendRow(row);
    return;
  }
  // Stays in use when every value is null, since an INSERT with an empty column list is not valid
  // everywhere.
  std::string sql = "INSERT INTO " + shape.table + " DEFAULT VALUES";
  if (!shape.columns.empty()) {
    std::string columns;
    std::string placeholders;
    for (const std::string& column : shape.columns) {
      columns += (columns.empty() ? "" : ", ") + column;
      placeholders += placeholders.empty() ? "?" : ", ?";
    }
    sql = "INSERT INTO " + shape.table + " (" + columns + ") VALUES (" + placeholders + ")";
  }
  bool changed = false;
  AppendRow(RunWrite(sql, binds, row, changed));
}

void SqlCursor::AppendRow(std::vector<Value> stored) {
  // A row given with fewer values than fields is filled up with nulls, so that every kept row has
  // the full width.
  stored.resize(fields_.size());
  rows_.push_back(std::move(stored));
  position_ = rows_.size() - 1;
  index_.Appended(rows_, position_);
}

void SqlCursor::Update(const std::vector<Value>& row) {
  RequireWritable();
  RequireRow();
  const std::vector<Value>& original = rows_[position_];
  std::string assignments;
  std::vector<QVariant> binds;
  for (size_t i = 0; i < fields_.size() && i < row.size(); ++i) {
    // Only changed fields are assigned, so another user's change to the rest is not overwritten;
    // when nothing differs, no statement runs.
    if (row[i] == original[i]) continue;
    if (!assignments.empty()) assignments += ", ";
    assignments += Q(fields_[i].name) + " = ?";
    binds.push_back(session_->dialect().Bind(row[i], fields_[i].type));
  }
  if (assignments.empty()) return;
  // Must come after the assignments: its values are appended to the same list, and "SET A = ?
  // WHERE K = ?" needs the new A before the old K.
  const std::string condition = RowCondition(original, binds);
  const std::string verb = "UPDATE " + Q(table_->name) + " SET " + assignments;
  // Without a key, identical rows may all meet the condition, so the dialect narrows the statement
  // to one of them.
  const std::string sql = table_->keyFields.empty()
                              ? session_->dialect().SingleRowStatement(verb, Q(table_->name), condition)
                              : verb + " WHERE " + condition;
  bool changed = false;
  std::vector<Value> stored = RunWrite(sql, binds, row, changed);
  if (!changed) {
    throw EngineError(Ansi("Impossible de modifier l'enregistrement : un autre utilisateur l'a "
                           "changé ou supprimé"));
  }
  stored.resize(fields_.size());
  // A copy is needed because `original` refers to this very slot, which is overwritten next, while
  // the index wants the old and the new values.
  const std::vector<Value> before = rows_[position_];
  rows_[position_] = std::move(stored);
  index_.Replaced(before, rows_[position_], position_);
}

bool SqlCursor::Remove() {
  RequireWritable();
  RequireRow();
  std::vector<QVariant> binds;
  const std::string condition = RowCondition(rows_[position_], binds);
  const std::string verb = "DELETE FROM " + Q(table_->name);
  const std::string sql = table_->keyFields.empty()
                              ? session_->dialect().SingleRowStatement(verb, Q(table_->name), condition)
                              : verb + " WHERE " + condition;
  // A row that is already gone is what was asked for.
  session_->Execute(sql, binds);
  // The position now falls on the row that followed, or on the end when the last row went; the
  // result says which.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(position_));
  // The rows after the removed one have moved down by one, so the positions in the index no longer
  // hold.
  index_.Invalidate();
  return OnRow();
}

bool SqlCursor::Seek(const std::vector<int>& fieldIndexes, const std::vector<Value>& key) {
  // The index is built at the first search on a set of fields and reused while it covers them. A
  // key that is not found leaves the position alone.
  if (!index_.Covers(fieldIndexes)) index_.Build(fieldIndexes, rows_);
  const long long found = index_.Find(key);
  if (found < 0) return false;
  position_ = static_cast<size_t>(found);
  return true;
}

}  // namespace engine::sql
