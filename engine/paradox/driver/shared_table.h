// One open Paradox table shared by every cursor and statement of a
// connection, so that a row written through one is seen by all.
//
// Every write goes through this object: it keeps the in-memory indexes
// (row_index.h) up to date and tells the observers (the cursors) how row
// positions moved. Positions follow ParadoxTable: a keyed table keeps key
// order, so an insert or a key change shifts the rows after it.
//
// Indexes are built on first use, one per set of searched fields. In a
// keyed table an index refers to rows by primary key, so inserts anywhere
// cost one index entry; in a table without key it refers to positions,
// which appends keep valid and other moves make stale (rebuilt on next use).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/paradox/driver/row_index.h"
#include "engine/paradox/files/paradox_table.h"

namespace engine::paradox {

// Told of each write: before it, and of position changes after it.
class TableObserver {
 public:
  // A write is about to change the table.
  virtual void BeforeWrite() = 0;
  virtual void RowInserted(int64_t position) = 0;
  virtual void RowRemoved(int64_t position) = 0;
  // The row at `from` now stands at `to`; the rows between moved by one.
  virtual void RowMoved(int64_t from, int64_t to) = 0;
  virtual void TableEmptied() = 0;

 protected:
  ~TableObserver() = default;
};

class SharedTable {
 public:
  SharedTable(std::string name, std::unique_ptr<ParadoxTable> table);

  const std::string& Name() const { return name_; }
  const std::vector<FieldDef>& Fields() const { return table_->Fields(); }
  int KeyFieldCount() const { return table_->KeyFieldCount(); }
  int64_t RowCount() const { return table_->RowCount(); }
  void ReadRow(int64_t position, std::vector<Value>& row) const { table_->ReadRow(position, row); }
  // The row's values at `fields` only (ParadoxTable::ReadFields).
  void ReadFields(int64_t position, const std::vector<int>& fields, std::vector<Value>& row) const {
    table_->ReadFields(position, fields, row);
  }

  // Rows hold one value per field, of the field's type (value_coercion.h).
  // `writer`, the observer that writes, if any, is not told BeforeWrite.
  int64_t Insert(const std::vector<Value>& row, TableObserver* writer = nullptr);
  int64_t Update(int64_t position, const std::vector<Value>& row, TableObserver* writer = nullptr);
  void Remove(int64_t position, TableObserver* writer = nullptr);
  void Empty();
  void AddField(const FieldDef& field);
  void WriteIndex() { table_->WriteIndex(); }

  // The positions, ascending, of the rows whose fields at `fieldIndexes`
  // equal `key` (one value per field, of the field's type; null equals
  // null). Uses the primary key when the fields are exactly the key's,
  // otherwise the index on those fields, built on first use. Valid until
  // the next call.
  const std::vector<int64_t>& FindRows(const std::vector<int>& fieldIndexes, const std::vector<Value>& key);

  void AddObserver(TableObserver* observer);
  void RemoveObserver(TableObserver* observer);

 private:
  bool Keyed() const { return KeyFieldCount() > 0; }
  // Whether `key` gives every primary key field in order, in values that
  // the table can look up as given (the general path encodes them).
  bool IsWholePrimaryKey(const std::vector<int>& fieldIndexes, const std::vector<Value>& key) const;
  std::string RefOfRow(const std::vector<Value>& row, int64_t position) const;
  // The positions of the rows that `refs` name, ascending, into foundRows_.
  void Resolve(const std::vector<std::string>& refs);
  RowIndex& IndexOn(const std::vector<int>& sortedFields);
  // Whether some index is kept up to date by writes (a stale one waits for
  // its rebuild).
  bool HasLiveIndex() const;
  void Rebuild(RowIndex& index) const;
  // Whether the stored row may differ from the row given in the fields
  // that index keys and references use, so that they must be read back.
  bool IndexKeysMayChangeWhenStored() const;
  // The fields that the primary key and the live indexes use, ascending.
  // Valid until the next call.
  const std::vector<int>& IndexedFields();
  // The values the indexes take from the row now at `position`, written
  // from `given`: `given` itself, or those fields read back.
  const std::vector<Value>& StoredIndexValues(int64_t position, const std::vector<Value>& given);
  // Indexes the row now at `position`, written from `given`.
  void IndexStoredRow(int64_t position, const std::vector<Value>& given);
  // Moves the entries of a row that was `old` at `from` to the row now at
  // `to`, written from `given`; entries whose key and reference stay are
  // left as they are.
  void ReindexStoredRow(const std::vector<Value>& old, int64_t from, int64_t to, const std::vector<Value>& given);
  void IndexRow(const std::vector<Value>& row, int64_t position);
  void UnindexRow(const std::vector<Value>& row, int64_t position);
  void MarkPositionIndexesStale();
  void TellBeforeWrite(const TableObserver* writer);

  std::string name_;
  std::unique_ptr<ParadoxTable> table_;
  std::vector<std::unique_ptr<RowIndex>> indexes_;
  std::vector<TableObserver*> observers_;
  std::vector<Value> oldRow_;     // Update's row before the write
  std::vector<Value> storedRow_;  // a written row's indexed values, read back
  // Buffers kept from one search or write to the next.
  std::vector<int> indexedFields_;
  std::vector<std::pair<int, std::string>> searched_;  // field, encoded value
  std::vector<int> searchedFields_;
  std::string searchedKey_;
  std::vector<std::string> refs_;
  std::vector<Value> refKey_;
  std::vector<int64_t> foundRows_;
};

}  // namespace engine::paradox
