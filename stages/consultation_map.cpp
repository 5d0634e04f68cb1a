/*
 * Keeps each code in one of two hash maps, chosen by NumberOf(). Add() and Find() make the same
 * choice, so a code is sought where it was stored. emplace leaves an existing key alone, which is
 * what makes the first entry win.
 */
#include "stages/consultation_map.h"

#include "platform/ansi_text.h"

namespace stages {
namespace {

// The number a code of plain decimal digits writes, with no leading zero
// (so that no two codes give one number), within 18 digits; none otherwise.
std::optional<int64_t> NumberOf(std::string_view code) {
  // Eighteen digits always fit in int64_t, so the sum below cannot overflow. "0" is a number,
  // while "007" stays text and remains distinct from "7".
  if (code.empty() || code.size() > 18 || (code[0] == '0' && code.size() > 1)) return std::nullopt;
  int64_t number = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

template <typename Map, typename Key>
std::optional<int64_t> Lookup(const Map& map, const Key& key) {
  const auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

}  // namespace

void ConsultationMap::Add(std::string_view code, int64_t motconsuId) {
  // Counts calls, including those whose code is already present.
  ++size_;
  if (const auto number = NumberOf(code)) {
    firstIdByNumber_.emplace(*number, motconsuId);
  } else {
    firstIdByUpperCode_.emplace(platform::UpperLocale(code), motconsuId);
  }
}

std::optional<int64_t> ConsultationMap::Find(std::string_view code) const {
  if (const auto number = NumberOf(code)) return Lookup(firstIdByNumber_, *number);
  return Lookup(firstIdByUpperCode_, platform::UpperLocale(code));
}

std::optional<int64_t> ConsultationMap::Find(int64_t number) const {
  if (number >= 0) return Lookup(firstIdByNumber_, number);
  // A minus sign is no digit, so "-5" is looked up among the text codes.
  return Find(std::to_string(number));
}

std::string ConsultationMap::CodeOf(int64_t motconsuId) const {
  std::optional<int64_t> lowest;
  // The hash map has no useful order, so the scan goes to its end to give a stable answer.
  for (const auto& [number, id] : firstIdByNumber_) {
    if (id == motconsuId && (!lowest || number < *lowest)) lowest = number;
  }
  if (lowest) return std::to_string(*lowest);
  std::string code;
  for (const auto& [upper, id] : firstIdByUpperCode_) {
    if (id == motconsuId && (code.empty() || upper < code)) code = upper;
  }
  return code;
}

void ConsultationMap::Clear() {
  size_ = 0;
  // Swapping with an empty map also frees the buckets.
  std::unordered_map<int64_t, int64_t>().swap(firstIdByNumber_);
  std::unordered_map<std::string, int64_t>().swap(firstIdByUpperCode_);
}

}  // namespace stages
