// Whole numbers written as text, the way the system reads and writes them.
//
// A text reads as a whole number when it holds, after optional leading
// blanks, an optional sign and one or more decimal digits, and nothing after
// them: "  -12" and "007" read, "12 ", "1.0", "0x1F" and "" do not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The number the text holds. A text that is no whole number, or one outside
// the range of int64_t, raises ConversionError with the message
// "'<text>' n'est pas une valeur entière correcte".
int64_t TextToInteger(std::string_view text);

// The same without raising: false, and value untouched, when the text is no
// whole number.
bool TryTextToInteger(std::string_view text, int64_t& value);

// The number in decimal, with a '-' when negative: 42 -> "42".
std::string IntegerToText(int64_t value);

}  // namespace platform
