// Splitting one line of an export file into its field values.
//
// Fields are separated by ";". Blanks and control characters (codes 0 to 32)
// before a field are skipped. An unquoted field runs up to the next ";" or
// control character, trailing blanks included. A field that begins with a
// double quote runs to the next double quote not doubled; a doubled double
// quote inside stands for one, and ";" and line breaks are ordinary
// characters there. A quote that is never closed takes the rest of the text
// but its last character. Whatever follows a value without a ";" in between
// starts a value of its own. A ";" at the end of the line gives no value
// after it; an empty line gives no values.
//
//   12; Dupont ;Jean   -> "12", "Dupont ", "Jean"
//   1;;3               -> "1", "", "3"
//   1;2;               -> "1", "2"
//   "a""b";"x;y"       -> "a\"b", "x;y"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exportfiles {

// Empties `values` and fills it with the field values of `line`. The strings
// already in `values` are reused, so that splitting line after line into the
// same list allocates next to nothing.
void SplitLine(std::string_view line, std::vector<std::string>& values);

}  // namespace exportfiles
