/*
 * Builds index keys from rows and looks up or removes the references stored under them; several
 * rows may share a key.
 */
#include "engine/paradox/driver/row_index.h"

#include "engine/paradox/driver/key_encoding.h"

namespace engine::paradox {

std::string RowIndex::KeyOfRow(const std::vector<Value>& row) const {
  std::string key;
  // Values are appended in ascending field order. SharedTable::FindRows builds its search key in
  // the same order, and the two must agree byte for byte.
  for (int field : fieldIndexes_) AppendEncodedValue(key, row[static_cast<size_t>(field)]);
  return key;
}

void RowIndex::Remove(const std::string& key, const std::string& ref) {
  auto [first, last] = entries_.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (it->second == ref) {
      entries_.erase(it);
      return;
    }
  }
}

std::vector<std::string> RowIndex::Find(const std::string& key) const {
  std::vector<std::string> refs;
  auto [first, last] = entries_.equal_range(key);
  for (auto it = first; it != last; ++it) refs.push_back(it->second);
  return refs;
}

}  // namespace engine::paradox
