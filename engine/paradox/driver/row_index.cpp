#include "engine/paradox/driver/row_index.h"

#include <iterator>

#include "engine/paradox/driver/key_encoding.h"

namespace engine::paradox {

std::string RowIndex::KeyOfRow(const std::vector<Value>& row) const {
  std::string key;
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

void RowIndex::Find(const std::string& key, std::vector<std::string>& refs) const {
  auto [first, last] = entries_.equal_range(key);
  refs.resize(static_cast<size_t>(std::distance(first, last)));
  size_t i = 0;
  for (auto it = first; it != last; ++it) refs[i++] = it->second;
}

}  // namespace engine::paradox
