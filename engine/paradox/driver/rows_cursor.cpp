/*
 * Moves over a fixed list of rows, searches it by scanning, and refuses every write with an
 * Unsupported error.
 */
#include "engine/paradox/driver/rows_cursor.h"

#include "engine/engine_error.h"

namespace engine::paradox {

bool RowsCursor::MoveTo(int64_t position) {
  onRow_ = position >= 0 && position < static_cast<int64_t>(rows_.size());
  position_ = onRow_ ? position : 0;
  return onRow_;
}

void RowsCursor::Read(std::vector<Value>& row) {
  if (!onRow_) throw EngineError("Aucun enregistrement courant dans le r\xE9sultat de la requ\xEAte.");
  row = rows_[static_cast<size_t>(position_)];
}

void RowsCursor::Insert(const std::vector<Value>&) { RefuseWrite(); }
void RowsCursor::Update(const std::vector<Value>&) { RefuseWrite(); }
bool RowsCursor::Remove() { RefuseWrite(); }

// Scans from the first row, wherever the cursor stands, and compares values as they are, without
// converting them to the field's type. With no fields the first row matches. A failed search
// leaves the position alone.
bool RowsCursor::Seek(const std::vector<int>& fieldIndexes, const std::vector<Value>& key) {
  for (size_t r = 0; r < rows_.size(); ++r) {
    bool match = true;
    for (size_t i = 0; match && i < fieldIndexes.size() && i < key.size(); ++i) {
      // A negative index becomes a huge unsigned number, so the bound check below rejects it too.
      const auto field = static_cast<size_t>(fieldIndexes[i]);
      match = field < rows_[r].size() && rows_[r][field] == key[i];
    }
    if (match) return MoveTo(static_cast<int64_t>(r));
  }
  return false;
}

void RowsCursor::RefuseWrite() const {
  throw EngineError("Le r\xE9sultat de la requ\xEAte ne peut pas \xEAtre modifi\xE9.", EngineErrorCode::Unsupported);
}

}  // namespace engine::paradox
