// The in-memory row index against a multimap, through adds, removals and
// lookups enough to make it grow several times over removed entries.
#include "engine/paradox/driver/row_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace engine::paradox {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> refs) {
  std::sort(refs.begin(), refs.end());
  return refs;
}

std::vector<std::string> ModelFind(const std::multimap<std::string, std::string>& model, const std::string& key) {
  std::vector<std::string> refs;
  for (auto [it, end] = model.equal_range(key); it != end; ++it) refs.push_back(it->second);
  return Sorted(refs);
}

TEST(RowIndex, FindsWhatAMultimapHoldsThroughAddsAndRemovals) {
  RowIndex index({0});
  std::multimap<std::string, std::string> model;
  std::mt19937 random(42);
  // Few keys, so that many share one; keys and references of any length,
  // NUL bytes included.
  auto key = [&] { return "k" + std::string(random() % 3, '\0') + std::to_string(random() % 500); };
  auto ref = [&] { return std::string(1 + random() % 12, static_cast<char>('a' + random() % 3)); };
  std::vector<std::string> found;
  for (int step = 0; step < 60000; ++step) {
    const int action = static_cast<int>(random() % 10);
    if (action < 6 || model.empty()) {
      const std::string k = key(), r = ref();
      index.Add(k, r);
      model.emplace(k, r);
    } else if (action < 9) {
      auto it = std::next(model.begin(), static_cast<long>(random() % model.size()));
      index.Remove(it->first, it->second);
      model.erase(it);
    } else {
      index.Remove(key(), "absent");  // nothing of that reference: nothing goes
    }
    if (step % 97 == 0) {
      const std::string k = step % 2 == 0 && !model.empty() ? model.begin()->first : key();
      index.Find(k, found);
      ASSERT_EQ(Sorted(found), ModelFind(model, k)) << "step " << step;
    }
  }
  for (const auto& [k, r] : model) {
    index.Find(k, found);
    ASSERT_EQ(Sorted(found), ModelFind(model, k));
  }
  index.Clear();
  index.Find(model.begin()->first, found);
  EXPECT_TRUE(found.empty());
  index.Add("x", "1");
  index.Add("x", "1");
  index.Remove("x", "1");
  index.Find("x", found);
  EXPECT_EQ(found, std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace engine::paradox
