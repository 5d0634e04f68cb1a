// Codes of the export read as whole numbers, the way the stages convert them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace stages {

// The 32-bit whole number the text holds ("007" -> 7, "  -3" -> -3). A text
// that is no whole number, or one beyond 32 bits, raises
// platform::ConversionError "'<text>' n'est pas une valeur entière correcte".
inline int32_t WholeNumber(std::string_view text) {
  const int64_t value = platform::TextToInteger(text);
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw platform::ConversionError("'" + std::string(text) +
                                    platform::Ansi("' n'est pas une valeur entière correcte"));
  }
  return static_cast<int32_t>(value);
}

}  // namespace stages
