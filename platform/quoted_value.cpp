/*
 * Quotes a value for a message: 100 bytes appear whole, while 250 bytes give the first 100 and
 * "(250 caractères)".
 */
#include "platform/quoted_value.h"

#include "platform/ansi_text.h"

namespace platform {

std::string QuotedValue(std::string_view value) {
  if (value.size() <= kQuotedValueMaxLength) return "'" + std::string(value) + "'";
  return "'" + std::string(value.substr(0, kQuotedValueMaxLength)) + Ansi("...' (") + std::to_string(value.size()) +
         Ansi(" caractères)");
}

}  // namespace platform
