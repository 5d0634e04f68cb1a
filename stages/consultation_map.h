// The run's consultation map: for every source consultation written or
// merged into MOTCONSU, its source code (CODETITRE) and the MOTCONSU_ID of
// the row that holds it.
//
// A lookup answers what a walk of the pairs in the order they were added
// would: the first entry whose code equals the one asked without regard to
// letter case. An index keeps it to one hash lookup; codes written in plain
// decimal digits (the export's own) are kept as numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stages {

class ConsultationMap {
 public:
  void Add(std::string_view code, int64_t motconsuId);
  // The MOTCONSU_ID of the first entry for `code`, or nothing.
  std::optional<int64_t> Find(std::string_view code) const;
  // The same for the code written as `number` in decimal.
  std::optional<int64_t> Find(int64_t number) const;

  // A code of the row: its lowest number, else its lowest code in upper
  // case; empty when none. It walks the whole map: for a message, not per
  // record.
  std::string CodeOf(int64_t motconsuId) const;

  size_t Size() const { return size_; }
  void Clear();

 private:
  size_t size_ = 0;
  std::unordered_map<int64_t, int64_t> firstIdByNumber_;
  std::unordered_map<std::string, int64_t> firstIdByUpperCode_;
};

}  // namespace stages
