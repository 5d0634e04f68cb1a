/*
 * Keeps the pairs twice: in two parallel lists that hold every addition, and in an index by
 * upper-cased code that serves the lookups.
 */
#include "stages/consultation_map.h"

#include "platform/ansi_text.h"

namespace stages {

void ConsultationMap::Add(const std::string& code, int64_t motconsuId) {
  codes_.push_back(code);
  ids_.push_back(std::to_string(motconsuId));
  // emplace leaves an existing key alone: after "ab1" with 5 and "AB1" with 9, Find gives 5.
  firstIdByUpperCode_.emplace(platform::UpperLocale(code), motconsuId);
}

std::optional<int64_t> ConsultationMap::Find(std::string_view code) const {
  const auto found = firstIdByUpperCode_.find(platform::UpperLocale(code));
  if (found == firstIdByUpperCode_.end()) return std::nullopt;
  return found->second;
}

void ConsultationMap::Clear() {
  std::vector<std::string>().swap(codes_);
  std::vector<std::string>().swap(ids_);
  std::unordered_map<std::string, int64_t>().swap(firstIdByUpperCode_);
}

}  // namespace stages
