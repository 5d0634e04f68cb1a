// An index of a cursor's rows on some of their fields, for Seek: from the
// values of those fields to the positions of the rows holding them, in
// cursor order, so that the first match is found without a scan.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/value.h"

namespace engine::sql {

// The values as one hashable text; equal values give equal texts.
std::string EncodeKey(const std::vector<Value>& values);

class RowKeyIndex {
 public:
  using Rows = std::vector<std::vector<Value>>;

  // Whether the index is built on these fields and up to date.
  bool Covers(const std::vector<int>& fields) const { return valid_ && fields == fields_; }
  void Build(const std::vector<int>& fields, const Rows& rows);
  // Keeps the index up to date; after Invalidate the next Seek rebuilds it.
  void Appended(const Rows& rows, size_t position);
  void Replaced(const std::vector<Value>& before, const std::vector<Value>& after, size_t position);
  void Invalidate() { valid_ = false; }

  // The first position whose fields equal `key`, or -1.
  long long Find(const std::vector<Value>& key) const;

 private:
  std::string KeyOf(const std::vector<Value>& row) const;

  bool valid_ = false;
  std::vector<int> fields_;
  std::unordered_map<std::string, std::vector<size_t>> positions_;  // ascending
};

}  // namespace engine::sql
