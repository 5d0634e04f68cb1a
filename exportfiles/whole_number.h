// Codes of the export read as whole numbers, the way the system converts
// them: a 32-bit whole number, optional blanks and sign first ("007" -> 7,
// "  -3" -> -3).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/quoted_value.h"

namespace exportfiles {

// The number the text holds; nothing for a text that is no whole number or
// one beyond 32 bits.
inline std::optional<int32_t> TryWholeNumber(std::string_view text) {
  int64_t value = 0;
  if (!platform::TryTextToInteger(text, value)) return std::nullopt;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

// The error a text that is no whole number raises:
// "'<text>' n'est pas une valeur entière correcte".
inline platform::ConversionError NotAWholeNumber(std::string_view text) {
  return platform::ConversionError(platform::QuotedValue(text) +
                                   platform::Ansi(" n'est pas une valeur entière correcte"));
}

// The number the text holds; raises NotAWholeNumber(text) when there is none.
inline int32_t WholeNumber(std::string_view text) {
  const std::optional<int32_t> value = TryWholeNumber(text);
  if (!value) throw NotAWholeNumber(text);
  return *value;
}

}  // namespace exportfiles
