/*
 * Maps the encoded values of chosen fields to the positions of the rows holding them, so that a
 * search costs one hash lookup. Stored rows and searched keys both pass through EncodeKey and
 * therefore match by the same rules. Position lists stay ascending, which lets Find answer with
 * the front one. Find does not test validity itself: a caller must check Covers, and Build if
 * needed, beforehand.
 */
#include "engine/sql/row_key_index.h"

#include <algorithm>
#include <cstring>

namespace engine::sql {
namespace {

// Appends the bytes in the machine's own order, so the keys suit lookups in memory and not
// storage.
template <typename T>
void AppendRaw(std::string& out, T v) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  out.append(bytes, sizeof(T));
}

}  // namespace

std::string EncodeKey(const std::vector<Value>& values) {
  std::string key;
  for (const Value& v : values) {
    // The kind comes first, so integer 1, float 1.0 and text "1" give three different keys.
    key += static_cast<char>(v.kind());
    switch (v.kind()) {
      case Value::Kind::Null: break;
      case Value::Kind::Integer: AppendRaw(key, v.integer()); break;
      // Negative zero equals zero but has other bits; both are written as 0.0.
      case Value::Kind::Float: AppendRaw(key, v.floating() == 0 ? 0.0 : v.floating()); break;
      case Value::Kind::Logical: key += v.logical() ? '1' : '0'; break;
      case Value::Kind::Date: AppendRaw(key, v.date().toJulianDay()); break;
      case Value::Kind::Time: AppendRaw(key, v.time().msecsSinceStartOfDay()); break;
      case Value::Kind::DateTime:
        AppendRaw(key, v.dateTime().date().toJulianDay());
        AppendRaw(key, v.dateTime().time().msecsSinceStartOfDay());
        break;
      case Value::Kind::Text:
        // The length keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise give
        // the same key.
        AppendRaw(key, static_cast<uint64_t>(v.text().size()));
        key += v.text();
        break;
    }
  }
  return key;
}

std::string RowKeyIndex::KeyOf(const std::vector<Value>& row) const {
  std::vector<Value> values;
  values.reserve(fields_.size());
  for (int f : fields_) values.push_back(row[f]);
  return EncodeKey(values);
}

void RowKeyIndex::Build(const std::vector<int>& fields, const Rows& rows) {
  fields_ = fields;
  positions_.clear();
  for (size_t i = 0; i < rows.size(); ++i) positions_[KeyOf(rows[i])].push_back(i);
  valid_ = true;
}

void RowKeyIndex::Appended(const Rows& rows, size_t position) {
  if (!valid_) return;
  // A row inserted before the end shifts the positions after it, so the index is given up.
  if (position + 1 != rows.size()) {
    valid_ = false;
    return;
  }
  positions_[KeyOf(rows[position])].push_back(position);
}

void RowKeyIndex::Replaced(const std::vector<Value>& before, const std::vector<Value>& after,
                           size_t position) {
  if (!valid_) return;
  const std::string oldKey = KeyOf(before);
  const std::string newKey = KeyOf(after);
  if (oldKey == newKey) return;
  auto& oldPositions = positions_[oldKey];
  oldPositions.erase(std::remove(oldPositions.begin(), oldPositions.end(), position), oldPositions.end());
  if (oldPositions.empty()) positions_.erase(oldKey);
  auto& newPositions = positions_[newKey];
  // Inserted in its sorted place: position 4 goes into {2, 7} as {2, 4, 7}.
  newPositions.insert(std::lower_bound(newPositions.begin(), newPositions.end(), position), position);
}

long long RowKeyIndex::Find(const std::vector<Value>& key) const {
  auto it = positions_.find(EncodeKey(key));
  if (it == positions_.end() || it->second.empty()) return -1;
  return static_cast<long long>(it->second.front());
}

}  // namespace engine::sql
