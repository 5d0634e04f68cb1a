/*
 * Rebuilds dates and digit strings from export text. ConvertDate cuts the text twice at a slash
 * and lets platform::TryTextToDate judge the result, so it depends on the process-wide date
 * settings. The two number formatters differ only in the lengths they give KeepDigits.
 */
#include "exportfiles/value_format.h"

#include <initializer_list>

#include "platform/ansi_text.h"
#include "platform/date_settings.h"

namespace exportfiles {

namespace {

// The text before the first "/" and the text after it; without a "/", an
// empty text and the whole text.
std::pair<std::string_view, std::string_view> SplitAtFirstSlash(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return {std::string_view(), text};
  return {text.substr(0, slash), text.substr(slash + 1)};
}

std::string KeepDigits(std::string_view text, std::initializer_list<size_t> blankBefore) {
  if (platform::Trim(text).empty()) return std::string();
  std::string result;
  result.reserve(text.size() + blankBefore.size());
  for (char c : text) {
    for (size_t length : blankBefore) {
      // These lengths count the blanks already added: 2 digits, a blank and 2 more digits make 5.
      if (result.size() == length) {
        result += ' ';
        break;
      }
    }
    if (c >= '0' && c <= '9') result += c;
  }
  return result;
}

}  // namespace

std::string ConvertDate(std::string_view text) {
  const auto [first, rest] = SplitAtFirstSlash(text);
  // Without a slash both cuts give an empty first part, so "2003" becomes "//2003", which is no
  // date.
  const auto [second, remainder] = SplitAtFirstSlash(rest);
  std::string rebuilt;
  rebuilt.reserve(text.size() + 2);
  rebuilt.append(second).append("/").append(first).append("/").append(remainder);
  return platform::TryTextToDate(rebuilt) ? rebuilt : std::string();
}

std::string FormatPhone(std::string_view text) { return KeepDigits(text, {2, 5, 8, 11}); }

std::string FormatSocialSecurityNumber(std::string_view text) { return KeepDigits(text, {13}); }

}  // namespace exportfiles
