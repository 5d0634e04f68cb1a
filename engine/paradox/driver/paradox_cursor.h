// A cursor on one Paradox table, for a table dataset or a live
// "SELECT * FROM X": it walks the rows in table order, seeks rows by any
// fields through the shared table's indexes, and writes through the shared
// table, so that its position follows its row when other writes move it.
//
// The cursor keeps the fields the table had when it opened; a field added
// to the table since is left out of its rows and keeps its value on update.
//
// A held row (HoldRow) costs nothing until another writer is about to change
// the table: the cursor then reads it, to give it as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/driver.h"
#include "engine/paradox/driver/shared_table.h"

namespace engine::paradox {

class ParadoxCursor : public Cursor, private TableObserver {
 public:
  ParadoxCursor(std::shared_ptr<SharedTable> table, bool updatable);
  ~ParadoxCursor() override;
  ParadoxCursor(const ParadoxCursor&) = delete;
  ParadoxCursor& operator=(const ParadoxCursor&) = delete;

  const std::vector<FieldDef>& Fields() const override { return fields_; }
  bool First() override;
  bool Next() override;
  bool Last() override;
  void Read(std::vector<Value>& row) override;
  bool HoldRow() override;
  void ReadHeld(std::vector<Value>& row) override;
  bool Updatable() const override { return updatable_; }
  void Insert(const std::vector<Value>& row) override;
  void Update(const std::vector<Value>& row) override;
  bool Remove() override;
  bool Seek(const std::vector<int>& fieldIndexes, const std::vector<Value>& key) override;

 private:
  void BeforeWrite() override;
  void RowInserted(int64_t position) override;
  void RowRemoved(int64_t position) override;
  void RowMoved(int64_t from, int64_t to) override;
  void TableEmptied() override;

  bool MoveTo(int64_t position);
  void DropHeldRow();
  void RequireRow() const;
  void RequireUpdatable() const;
  // A whole row of the table from the cursor's values, each of its field's
  // type; fields the cursor does not know come from `current` (or null).
  // Valid until the next call.
  const std::vector<Value>& TableRow(const std::vector<Value>& row, const std::vector<Value>* current);

  std::shared_ptr<SharedTable> table_;
  std::vector<FieldDef> fields_;
  bool updatable_;
  bool onRow_ = false;
  int64_t position_ = 0;
  bool holding_ = false;   // a row is held: the one at position_, unless read
  bool heldRead_ = false;  // and it was read into heldRow_ before a write
  std::vector<Value> heldRow_;
  // Buffers kept from one write or search to the next.
  std::vector<Value> tableRow_;
  std::vector<int> seekFields_;
  std::vector<Value> seekValues_;
};

}  // namespace engine::paradox
