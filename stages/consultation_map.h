// The run's consultation map: for every source consultation written or
// merged into MOTCONSU, its source code (CODETITRE) and the MOTCONSU_ID of
// the row that holds it, in the order the pairs were added.
//
// A lookup answers what a walk of the codes from the first would: the first
// entry whose code equals the one asked without regard to letter case. An
// index keeps it to one hash lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stages {

class ConsultationMap {
 public:
  void Add(const std::string& code, int64_t motconsuId);
  // The MOTCONSU_ID of the first entry for `code`, or nothing.
  std::optional<int64_t> Find(std::string_view code) const;

  // ConsultationCodes and ConsultationIds: the two parallel lists, the
  // identifiers in decimal.
  const std::vector<std::string>& Codes() const { return codes_; }
  const std::vector<std::string>& Ids() const { return ids_; }
  size_t Size() const { return codes_.size(); }
  void Clear();

 private:
  std::vector<std::string> codes_;
  std::vector<std::string> ids_;
  std::unordered_map<std::string, int64_t> firstIdByUpperCode_;
};

}  // namespace stages
