// Export values brought into the form the destination base expects. None of
// these raises: a text that does not fit gives an empty text or loses the
// characters that do not belong.
#pragma once

#include <string>
#include <string_view>

namespace exportfiles {

// An export date (day/month/year) with its first two "/"-separated parts
// exchanged, when the result reads as a date under the current short date
// format and date separator; otherwise an empty text. Under "mm/dd/yyyy" and
// "/": "25/12/2003" -> "12/25/2003", "31/02/2003" -> "", "5/1/98" -> "1/5/98".
// The text is returned as rebuilt, not as the date it reads as.
std::string ConvertDate(std::string_view text);

// The digits of a telephone number in pairs: before each character of the
// text, a blank is added when the result holds 2, 5, 8 or 11 characters; then
// the character is kept when it is a digit. "01.23.45.67.89" ->
// "01 23 45 67 89". A text of blanks only gives an empty text.
std::string FormatPhone(std::string_view text);

// The digits of a social security number, with one blank added before the
// character that follows the thirteenth digit (whatever that character is).
std::string FormatSocialSecurityNumber(std::string_view text);

}  // namespace exportfiles
