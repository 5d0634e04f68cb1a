// An in-memory index of one table on a set of fields: from the encoded
// values of those fields (key_encoding.h) to references of the rows that
// hold them. What a reference is belongs to the owner (shared_table.h): a
// primary key for a keyed table, a position otherwise.
#pragma once

#include <string>
#include <unordered_map>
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

  void Add(std::string key, std::string ref) { entries_.emplace(std::move(key), std::move(ref)); }
  // Removes one entry of that key and reference, if there is one.
  void Remove(const std::string& key, const std::string& ref);
  // The references stored under the key, in no particular order, into
  // `refs` (its room serves again).
  void Find(const std::string& key, std::vector<std::string>& refs) const;
  void Clear() { entries_.clear(); }

  // A stale index no longer matches the table and must be rebuilt before use.
  bool Stale() const { return stale_; }
  void SetStale(bool stale) { stale_ = stale; }

 private:
  std::vector<int> fieldIndexes_;
  std::unordered_multimap<std::string, std::string> entries_;
  bool stale_ = true;  // nothing is built yet
};

}  // namespace engine::paradox
