// An in-memory index of one table on a set of fields: from the encoded
// values of those fields (key_encoding.h) to references of the rows that
// hold them. What a reference is belongs to the owner (shared_table.h): a
// primary key for a keyed table, a position otherwise.
//
// The entries are slots of one open-addressed table, their bytes in one
// buffer: a table of 400,000 rows costs no allocation per row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value.h"

namespace engine::paradox {

class RowIndex {
 public:
  // `fieldIndexes` in ascending order, without repeats.
  explicit RowIndex(std::vector<int> fieldIndexes) : fieldIndexes_(std::move(fieldIndexes)) {}

  const std::vector<int>& FieldIndexes() const { return fieldIndexes_; }

  // The key of a whole row: its values at the index's fields.
  std::string KeyOfRow(const std::vector<Value>& row) const;

  // A key may hold several references, and a reference several times.
  void Add(std::string_view key, std::string_view ref);
  // Removes one entry of that key and reference, if there is one.
  void Remove(std::string_view key, std::string_view ref);
  // The references stored under the key, in no particular order, into
  // `refs` (its room serves again).
  void Find(std::string_view key, std::vector<std::string>& refs) const;
  void Clear();

  // A stale index no longer matches the table and must be rebuilt before use.
  bool Stale() const { return stale_; }
  void SetStale(bool stale) { stale_ = stale; }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static constexpr uint32_t kRemoved = UINT32_MAX - 1;
  struct Slot {
    uint64_t hash = 0;
    uint64_t at = 0;  // the key's bytes in bytes_, the reference's after them
    uint32_t keyLength = kEmpty;
    uint32_t refLength = 0;
  };

  std::string_view KeyOf(const Slot& slot) const { return std::string_view(bytes_).substr(slot.at, slot.keyLength); }
  std::string_view RefOf(const Slot& slot) const {
    return std::string_view(bytes_).substr(slot.at + slot.keyLength, slot.refLength);
  }
  // Makes room for one more entry: a larger table, without the removed ones.
  void Grow();
  void Place(const Slot& slot);

  std::vector<int> fieldIndexes_;
  std::vector<Slot> slots_;  // a power of two of them, or none
  std::string bytes_;
  size_t used_ = 0;     // slots holding an entry or a removed one
  size_t removed_ = 0;  // of which removed
  bool stale_ = true;   // nothing is built yet
};

}  // namespace engine::paradox
