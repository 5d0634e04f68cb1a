// A value of the input quoted in a message: 'value'. A value longer than a
// reader can take in (a whole file's worth of bytes where a code was due) is
// cut, and the cut said, so that a message stays a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kQuotedValueMaxLength = 100;

// "'" + value + "'", the value cut to kQuotedValueMaxLength bytes followed by
// "..." and its full length when it is longer.
std::string QuotedValue(std::string_view value);

}  // namespace platform
