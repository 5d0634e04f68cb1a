/*
 * Carries each row write through the same steps: observers are warned, an update or removal reads
 * the old indexed values if some index is live, the table is changed, the indexes are adjusted or
 * marked stale, and observers learn of position changes. Searches go to the table's own primary
 * key when they can, and otherwise through an index rebuilt on demand, whose references are then
 * turned back into positions. Index keys are built from the values as stored, so that entries can
 * be found again later. Several results live in member buffers that a later call overwrites.
 */
#include "engine/paradox/driver/shared_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/paradox/driver/key_encoding.h"

namespace engine::paradox {

namespace {

std::string PositionRef(int64_t position) {
  std::string ref(sizeof position, '\0');
  std::memcpy(ref.data(), &position, sizeof position);
  return ref;
}

int64_t RefPosition(const std::string& ref) {
  int64_t position = 0;
  std::memcpy(&position, ref.data(), sizeof position);
  return position;
}

// Fields whose stored value may differ from the value written: text that
// the code page changes or that ends at a NUL, a number the table gives.
bool MayChangeWhenStored(FieldType type) {
  return type == FieldType::Alpha || type == FieldType::Memo || type == FieldType::AutoInc;
}

}  // namespace

SharedTable::SharedTable(std::string name, std::unique_ptr<ParadoxTable> table)
    : name_(std::move(name)), table_(std::move(table)) {}

int64_t SharedTable::Insert(const std::vector<Value>& row, TableObserver* writer) {
  TellBeforeWrite(writer);
  const int64_t position = table_->InsertRow(row);
  // In a keyed table the new entry leaves the others valid. Without a key that holds only for a
  // row added at the end: one put at 3 of 10 would shift the positions stored for the rows behind
  // it.
  if (Keyed() || position == RowCount() - 1) {
    IndexStoredRow(position, row);
  } else {
    MarkPositionIndexesStale();
  }
  for (TableObserver* observer : observers_) observer->RowInserted(position);
  return position;
}

int64_t SharedTable::Update(int64_t position, const std::vector<Value>& row, TableObserver* writer) {
  TellBeforeWrite(writer);
  const bool indexed = HasLiveIndex();
  std::vector<Value>& old = oldRow_;
  // The old values have to be read before the write: removing the old entries needs the exact keys
  // and references they were added under.
  if (indexed) table_->ReadFields(position, IndexedFields(), old);
  const int64_t newPosition = table_->UpdateRow(position, row);
  if (indexed) {
    if (Keyed() || newPosition == position) {
      ReindexStoredRow(old, position, newPosition, row);
    } else {
      MarkPositionIndexesStale();
    }
  }
  if (newPosition != position) {
    for (TableObserver* observer : observers_) observer->RowMoved(position, newPosition);
  }
  return newPosition;
}

void SharedTable::Remove(int64_t position, TableObserver* writer) {
  TellBeforeWrite(writer);
  std::vector<Value>& old = oldRow_;
  const bool indexed = HasLiveIndex();
  if (indexed) table_->ReadFields(position, IndexedFields(), old);
  table_->DeleteRow(position);
  if (indexed) {
    // The count is already one less here: removing position 9 of ten rows leaves nine, so equality
    // means that the last row went and no other position moved.
    if (Keyed() || position == RowCount()) {
      UnindexRow(old, position);
    } else {
      MarkPositionIndexesStale();
    }
  }
  for (TableObserver* observer : observers_) observer->RowRemoved(position);
}

void SharedTable::Empty() {
  TellBeforeWrite(nullptr);
  table_->Empty();
  // An empty index matches an empty table, so even stale ones become live and later inserts keep
  // them up.
  for (auto& index : indexes_) {
    index->Clear();
    index->SetStale(false);
  }
  for (TableObserver* observer : observers_) observer->TableEmptied();
}

void SharedTable::AddField(const FieldDef& field) {
  TellBeforeWrite(nullptr);
  table_->AddField(field);
  // The table was rewritten: rebuild what refers to it rather than trust it.
  for (auto& index : indexes_) index->SetStale(true);
}

const std::vector<int64_t>& SharedTable::FindRows(const std::vector<int>& fieldIndexes,
                                                  const std::vector<Value>& key) {
  std::vector<int64_t>& found = foundRows_;
  found.clear();
  if (IsWholePrimaryKey(fieldIndexes, key)) {
    if (const auto position = table_->FindPrimaryKey(key)) found.push_back(*position);
    return found;
  }
  std::vector<std::pair<int, std::string>>& pairs = searched_;
  // Fields or values beyond the shorter list are ignored.
  const size_t count = std::min(fieldIndexes.size(), key.size());
  pairs.resize(count);
  for (size_t i = 0; i < count; ++i) {
    pairs[i].first = fieldIndexes[i];
    pairs[i].second.clear();
    AppendEncodedValue(pairs[i].second, key[i]);
  }
  // Sorting by field lets one index serve the same fields in any order: a search on fields 3 and 1
  // uses the index on 1 and 3, its key encoded in that order.
  std::sort(pairs.begin(), pairs.end());
  std::vector<int>& fields = searchedFields_;
  std::string& encodedKey = searchedKey_;
  fields.clear();
  encodedKey.clear();
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0 && pairs[i].first == pairs[i - 1].first) {
      if (pairs[i].second != pairs[i - 1].second) return found;  // one field, two values: none
      continue;
    }
    fields.push_back(pairs[i].first);
    encodedKey += pairs[i].second;
  }

  const int keyFields = KeyFieldCount();
  bool isPrimaryKey = keyFields > 0 && fields.size() == static_cast<size_t>(keyFields);
  for (size_t i = 0; isPrimaryKey && i < fields.size(); ++i) isPrimaryKey = fields[i] == static_cast<int>(i);
  if (isPrimaryKey) {
    // The key came in another order, with repeats or in other kinds of value; decoding the sorted
    // encoding yields the primary key's values in field order.
    DecodeKeyInto(encodedKey, refKey_);
    if (const auto position = table_->FindPrimaryKey(refKey_)) found.push_back(*position);
    return found;
  }
  IndexOn(fields).Find(encodedKey, refs_);
  // Resolve fills foundRows_, the same vector that `found` names.
  Resolve(refs_);
  return found;
}

bool SharedTable::IsWholePrimaryKey(const std::vector<int>& fieldIndexes, const std::vector<Value>& key) const {
  const auto keyFields = static_cast<size_t>(KeyFieldCount());
  if (keyFields == 0 || fieldIndexes.size() != keyFields || key.size() != keyFields) return false;
  for (size_t i = 0; i < keyFields; ++i) {
    if (fieldIndexes[i] != static_cast<int>(i)) return false;
    // Kinds whose encoded form reads back as the very same value.
    const Value::Kind kind = key[i].kind();
    if (kind != Value::Kind::Null && kind != Value::Kind::Integer && kind != Value::Kind::Text &&
        kind != Value::Kind::Date)
      return false;
  }
  return true;
}

// Kept as a bare pointer: an observer must be removed before it is destroyed, or the next write
// would call into it.
void SharedTable::AddObserver(TableObserver* observer) { observers_.push_back(observer); }

void SharedTable::RemoveObserver(TableObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// The primary key fields are the first ones of the row, so their encodings joined in order name it
// wherever it moves.
std::string SharedTable::RefOfRow(const std::vector<Value>& row, int64_t position) const {
  if (!Keyed()) return PositionRef(position);
  std::string ref;
  for (int i = 0; i < KeyFieldCount(); ++i) AppendEncodedValue(ref, row[static_cast<size_t>(i)]);
  return ref;
}

void SharedTable::Resolve(const std::vector<std::string>& refs) {
  std::vector<int64_t>& positions = foundRows_;
  positions.clear();
  for (const std::string& ref : refs) {
    if (!Keyed()) {
      positions.push_back(RefPosition(ref));
      continue;
    }
    DecodeKeyInto(ref, refKey_);
    // A reference whose key is not found in the table is left out.
    if (const auto position = table_->FindPrimaryKey(refKey_)) positions.push_back(*position);
  }
  std::sort(positions.begin(), positions.end());
}

RowIndex& SharedTable::IndexOn(const std::vector<int>& sortedFields) {
  for (auto& index : indexes_) {
    if (index->FieldIndexes() == sortedFields) {
      if (index->Stale()) Rebuild(*index);
      return *index;
    }
  }
  indexes_.push_back(std::make_unique<RowIndex>(sortedFields));
  Rebuild(*indexes_.back());
  return *indexes_.back();
}

void SharedTable::Rebuild(RowIndex& index) const {
  index.Clear();
  std::vector<Value> row;
  const int64_t count = RowCount();
  for (int64_t position = 0; position < count; ++position) {
    table_->ReadRow(position, row);
    index.Add(index.KeyOfRow(row), RefOfRow(row, position));
  }
  // Cleared last: if a read throws halfway, the index stays stale and is rebuilt at the next
  // search.
  index.SetStale(false);
}

bool SharedTable::IndexKeysMayChangeWhenStored() const {
  const auto& fields = Fields();
  // Key fields count even if no index covers them, because each reference in a keyed table is made
  // of them.
  for (int i = 0; i < KeyFieldCount(); ++i) {
    if (MayChangeWhenStored(fields[static_cast<size_t>(i)].type)) return true;
  }
  for (const auto& index : indexes_) {
    if (index->Stale()) continue;
    for (int field : index->FieldIndexes()) {
      if (MayChangeWhenStored(fields[static_cast<size_t>(field)].type)) return true;
    }
  }
  return false;
}

bool SharedTable::HasLiveIndex() const {
  return std::any_of(indexes_.begin(), indexes_.end(), [](const auto& index) { return !index->Stale(); });
}

const std::vector<int>& SharedTable::IndexedFields() {
  std::vector<int>& fields = indexedFields_;
  fields.clear();
  for (int i = 0; i < KeyFieldCount(); ++i) fields.push_back(i);
  for (const auto& index : indexes_) {
    if (!index->Stale()) fields.insert(fields.end(), index->FieldIndexes().begin(), index->FieldIndexes().end());
  }
  // Key fields 0 and 1 with live indexes on {1} and {3} give {0, 1, 3}.
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  return fields;
}

const std::vector<Value>& SharedTable::StoredIndexValues(int64_t position, const std::vector<Value>& given) {
  if (!IndexKeysMayChangeWhenStored()) return given;
  // Kept apart from oldRow_, which ReindexStoredRow still reads while it uses this one.
  table_->ReadFields(position, IndexedFields(), storedRow_);
  return storedRow_;
}

void SharedTable::IndexStoredRow(int64_t position, const std::vector<Value>& given) {
  if (!HasLiveIndex()) return;
  IndexRow(StoredIndexValues(position, given), position);
}

void SharedTable::ReindexStoredRow(const std::vector<Value>& old, int64_t from, int64_t to,
                                   const std::vector<Value>& given) {
  const std::vector<Value>& stored = StoredIndexValues(to, given);
  for (auto& index : indexes_) {
    if (index->Stale()) continue;
    std::string oldKey = index->KeyOfRow(old);
    std::string oldRef = RefOfRow(old, from);
    std::string newKey = index->KeyOfRow(stored);
    std::string newRef = RefOfRow(stored, to);
    // A change of primary key alters the row's reference, so in a keyed table such an update
    // renews its entry in every live index, even on fields that kept their value.
    if (oldKey == newKey && oldRef == newRef) continue;  // the row keeps its entry
    index->Remove(oldKey, oldRef);
    index->Add(std::move(newKey), std::move(newRef));
  }
}

void SharedTable::IndexRow(const std::vector<Value>& row, int64_t position) {
  for (auto& index : indexes_) {
    if (!index->Stale()) index->Add(index->KeyOfRow(row), RefOfRow(row, position));
  }
}

void SharedTable::UnindexRow(const std::vector<Value>& row, int64_t position) {
  for (auto& index : indexes_) {
    if (!index->Stale()) index->Remove(index->KeyOfRow(row), RefOfRow(row, position));
  }
}

// With a null writer every observer is told. The call must precede the change, while a held row
// can still be read as it was.
void SharedTable::TellBeforeWrite(const TableObserver* writer) {
  for (TableObserver* observer : observers_) {
    if (observer != writer) observer->BeforeWrite();
  }
}

void SharedTable::MarkPositionIndexesStale() {
  // Reached for a table without key, where references are positions; the entries stay until
  // Rebuild clears them.
  for (auto& index : indexes_) index->SetStale(true);
}

}  // namespace engine::paradox
