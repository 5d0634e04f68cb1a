// A small deterministic random source (splitmix64): the same seed gives the
// same numbers on every machine and compiler, which the standard library's
// distributions do not promise.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sample {

class RandomSource {
 public:
  // `stream` separates the sequences drawn from one seed, so that each file
  // draws its own numbers and a change to one file leaves the others alone.
  explicit RandomSource(uint64_t seed, uint64_t stream = 0)
      : state_(seed * 0x9E3779B97F4A7C15ULL + stream * 0xD1B54A32D192ED03ULL + 1) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to n - 1; n > 0. The slight bias of the modulo does not matter here.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // low to high, both included.
  int Between(int low, int high) { return low + Below(high - low + 1); }
  // True `percent` times in a hundred (fractions allowed: 0.5).
  bool Chance(double percent) { return static_cast<double>(Next() % 100000) < percent * 1000; }

  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  uint64_t state_;
};

// A stream number named after what draws from it (FNV-1a of the name).
inline uint64_t StreamId(std::string_view name) {
  uint64_t hash = 0xCBF29CE484222325ULL;
  for (unsigned char c : name) hash = (hash ^ c) * 0x100000001B3ULL;
  return hash;
}

}  // namespace sample
