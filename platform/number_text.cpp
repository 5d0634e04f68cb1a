/*
 * Converts between decimal text and int64_t. TryTextToInteger handles blanks and sign itself,
 * leaves the digits to std::from_chars and then checks the signed range; TextToInteger turns its
 * refusal into an error.
 */
#include "platform/number_text.h"

#include <charconv>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/quoted_value.h"

namespace platform {

bool TryTextToInteger(std::string_view text, int64_t& value) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const std::string_view digits = text.substr(pos);
  // Also refuses a lone sign and a second one, as in "+-5".
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  // Read the magnitude as unsigned so that the lowest int64_t reads too.
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  // More digits than uint64_t can hold end here with an out-of-range error.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(INT64_MAX);
  if (negative) {
    if (magnitude > kMaxPositive + 1) return false;
    // For "-9223372036854775808" the magnitude is one above INT64_MAX, so it has no positive
    // int64_t to negate and INT64_MIN is given directly.
    value = magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude > kMaxPositive) return false;
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

int64_t TextToInteger(std::string_view text) {
  int64_t value = 0;
  if (!TryTextToInteger(text, value)) {
    throw ConversionError(QuotedValue(text) + Ansi(" n'est pas une valeur entière correcte"));
  }
  return value;
}

std::string IntegerToText(int64_t value) { return std::to_string(value); }

}  // namespace platform
