// Values kept by row identifier. The identifiers a stage gives its rows
// run from 1 without gaps, so they index a vector: no node, no hash, and
// nothing to rehash as a large practice's rows pile up. An identifier far
// outside that range (a negative one, or one past kMaxDense) is kept in a
// hash map instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace stages {

template <typename T>
class IdIndexed {
 public:
  // The value of `id`, value-initialised when it had none.
  T& operator[](int64_t id) {
    if (!IsDense(id)) return sparse_[id];
    const size_t at = static_cast<size_t>(id);
    if (at >= values_.size()) {
      values_.resize(at + 1);
      present_.resize(at + 1, false);
    }
    present_[at] = true;
    return values_[at];
  }

  // The value of `id`, or null when it has none.
  const T* Find(int64_t id) const {
    if (!IsDense(id)) {
      const auto found = sparse_.find(id);
      return found == sparse_.end() ? nullptr : &found->second;
    }
    const size_t at = static_cast<size_t>(id);
    return at < values_.size() && present_[at] ? &values_[at] : nullptr;
  }

  // Calls visit(id, value) for every id that has a value, in increasing
  // order of the ids.
  template <typename Visit>
  void ForEach(Visit&& visit) {
    std::vector<int64_t> sparseIds;
    for (const auto& entry : sparse_) sparseIds.push_back(entry.first);
    std::sort(sparseIds.begin(), sparseIds.end());
    auto sparse = sparseIds.begin();
    for (; sparse != sparseIds.end() && *sparse < 0; ++sparse) visit(*sparse, sparse_.at(*sparse));
    for (size_t at = 0; at < values_.size(); ++at) {
      if (present_[at]) visit(static_cast<int64_t>(at), values_[at]);
    }
    for (; sparse != sparseIds.end(); ++sparse) visit(*sparse, sparse_.at(*sparse));
  }

  // Forgets every value and gives the memory back.
  void Clear() {
    std::vector<T>().swap(values_);
    std::vector<bool>().swap(present_);
    std::unordered_map<int64_t, T>().swap(sparse_);
  }

 private:
  static constexpr int64_t kMaxDense = int64_t{1} << 26;
  static bool IsDense(int64_t id) { return id >= 0 && id < kMaxDense; }

  std::vector<T> values_;
  std::vector<bool> present_;
  std::unordered_map<int64_t, T> sparse_;
};

}  // namespace stages
