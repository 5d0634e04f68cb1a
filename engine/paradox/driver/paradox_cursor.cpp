/*
 * Walks a shared table by row position and writes to it. The cursor registers as an observer, and
 * the callbacks shift `position_` as rows are inserted, removed or moved, so that it follows its
 * row. When `onRow_` is false there is no current row and `position_` is 0. Holding a row costs no
 * read at first: HoldRow sets a mark, BeforeWrite copies the row, and ReadHeld returns that copy
 * if there is one. A move or a write through this cursor ends the hold.
 */
#include "engine/paradox/driver/paradox_cursor.h"

#include "engine/engine_error.h"
#include "engine/paradox/driver/value_coercion.h"

namespace engine::paradox {

namespace {

// The row buffer keeps its values from one write to the next: a text of
// megabytes (a memo) is let go at once instead.
void DropLargeTexts(std::vector<Value>& row) {
  constexpr size_t kKeptTextBytes = 64 * 1024;
  for (Value& value : row) {
    if (value.kind() == Value::Kind::Text && value.text().capacity() > kKeptTextBytes) value = Value();
  }
}

}  // namespace

ParadoxCursor::ParadoxCursor(std::shared_ptr<SharedTable> table, bool updatable)
    : table_(std::move(table)), fields_(table_->Fields()), updatable_(updatable) {
  table_->AddObserver(this);
}

ParadoxCursor::~ParadoxCursor() { table_->RemoveObserver(this); }

bool ParadoxCursor::MoveTo(int64_t position) {
  DropHeldRow();
  onRow_ = position >= 0 && position < table_->RowCount();
  position_ = onRow_ ? position : 0;
  return onRow_;
}

bool ParadoxCursor::First() { return MoveTo(0); }

bool ParadoxCursor::Next() {
  // Off a row `position_` is 0, so without this test a Next after the end would go on to row 1.
  if (!onRow_) return false;
  return MoveTo(position_ + 1);
}

bool ParadoxCursor::Last() { return MoveTo(table_->RowCount() - 1); }

void ParadoxCursor::Read(std::vector<Value>& row) {
  RequireRow();
  table_->ReadRow(position_, row);
  // The table may have gained fields since the cursor opened; the caller gets only those it
  // started with.
  row.resize(fields_.size());
}

bool ParadoxCursor::HoldRow() {
  RequireRow();
  DropHeldRow();
  holding_ = true;
  return true;
}

void ParadoxCursor::ReadHeld(std::vector<Value>& row) {
  if (holding_ && heldRead_) {
    row = heldRow_;
    return;
  }
  Read(row);
}

void ParadoxCursor::DropHeldRow() {
  holding_ = false;
  heldRead_ = false;
  heldRow_.clear();
}

void ParadoxCursor::BeforeWrite() {
  // Only the first write takes the copy: a later one would save the row as already changed.
  if (!holding_ || heldRead_) return;
  Read(heldRow_);
  heldRead_ = true;
}

void ParadoxCursor::Insert(const std::vector<Value>& row) {
  RequireUpdatable();
  const int64_t position = table_->Insert(TableRow(row, nullptr), this);
  DropLargeTexts(tableRow_);
  DropHeldRow();
  onRow_ = true;
  position_ = position;
}

void ParadoxCursor::Update(const std::vector<Value>& row) {
  RequireUpdatable();
  RequireRow();
  std::vector<Value> current;
  // The caller does not know of fields added since the cursor opened, so their stored values are
  // read to be written back. With 5 fields at opening and 6 now, full[5] comes from `current`.
  const bool tableGrew = table_->Fields().size() > fields_.size();
  if (tableGrew) table_->ReadRow(position_, current);
  // The shared table tells this cursor, like every other, where the row went.
  table_->Update(position_, TableRow(row, tableGrew ? &current : nullptr), this);
  DropLargeTexts(tableRow_);
  DropHeldRow();
}

bool ParadoxCursor::Remove() {
  RequireUpdatable();
  RequireRow();
  table_->Remove(position_, this);
  DropHeldRow();
  // RowRemoved has settled this: true when the next row has taken the place, false when the last
  // row went.
  return onRow_;
}

bool ParadoxCursor::Seek(const std::vector<int>& fieldIndexes, const std::vector<Value>& key) {
  std::vector<int>& fields = seekFields_;
  std::vector<Value>& values = seekValues_;
  fields.clear();
  values.clear();
  for (size_t i = 0; i < fieldIndexes.size() && i < key.size(); ++i) {
    const int field = fieldIndexes[i];
    if (field < 0 || static_cast<size_t>(field) >= fields_.size()) {
      throw EngineError("Champ de recherche inconnu dans la table " + table_->Name() + ".",
                        EngineErrorCode::FieldNotFound);
    }
    auto value = CoerceForComparison(key[i], fields_[static_cast<size_t>(field)]);
    // Nothing can equal such a key; the cursor and its held row stay as they were.
    if (!value) return false;
    fields.push_back(field);
    values.push_back(std::move(*value));
  }
  const std::vector<int64_t>& rows = table_->FindRows(fields, values);
  if (rows.empty()) return false;
  DropHeldRow();
  onRow_ = true;
  position_ = rows.front();
  return true;
}

void ParadoxCursor::RowInserted(int64_t position) {
  // With the cursor on row 4, a row inserted at 4 pushes its row to 5.
  if (onRow_ && position_ >= position) ++position_;
}

void ParadoxCursor::RowRemoved(int64_t position) {
  if (!onRow_) return;
  // The table must have dropped the row already: with rows 0 to 4, removing 4 leaves RowCount at
  // 4, which puts a cursor on 4 past the end.
  if (position_ > position) {
    --position_;
  } else if (position_ == position && position_ >= table_->RowCount()) {
    onRow_ = false;  // the removed row was the last: the cursor stands at its end
    position_ = 0;
  }
}

void ParadoxCursor::RowMoved(int64_t from, int64_t to) {
  if (!onRow_) return;
  // `to` is the row's place after the move. From 2 to 5, rows 3 to 5 step back, so a cursor on 4
  // goes to 3; from 5 to 2, rows 2 to 4 step forward, so 3 becomes 4.
  if (position_ == from) {
    position_ = to;
  } else if (from < position_ && position_ <= to) {
    --position_;
  } else if (to <= position_ && position_ < from) {
    ++position_;
  }
}

void ParadoxCursor::TableEmptied() {
  onRow_ = false;
  position_ = 0;
}

void ParadoxCursor::RequireRow() const {
  if (!onRow_) {
    throw EngineError("Aucun enregistrement courant dans la table " + table_->Name() + ".");
  }
}

void ParadoxCursor::RequireUpdatable() const {
  if (!updatable_) {
    throw EngineError("Le r\xE9sultat de la requ\xEAte sur " + table_->Name() + " ne peut pas \xEAtre modifi\xE9.",
                      EngineErrorCode::Unsupported);
  }
}

const std::vector<Value>& ParadoxCursor::TableRow(const std::vector<Value>& row,
                                                  const std::vector<Value>* current) {
  const std::vector<FieldDef>& tableFields = table_->Fields();
  // The buffer is reused, so the returned reference holds this row only until the next call.
  std::vector<Value>& full = tableRow_;
  full.resize(tableFields.size());
  for (size_t i = 0; i < tableFields.size(); ++i) {
    if (i < fields_.size() && i < row.size()) {
      full[i] = CoerceForWriting(row[i], tableFields[i]);
    } else if (i >= fields_.size() && current != nullptr && i < current->size()) {
      full[i] = (*current)[i];
    } else {
      // Reached when the caller's row is short, or on an insert for fields added since the cursor
      // opened.
      full[i] = Value();
    }
  }
  return full;
}

}  // namespace engine::paradox
