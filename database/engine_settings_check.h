// The repair of the engine configuration that a base may ask for in its
// settings file GRAVOTIK.VER, section Troubles, key InitBDESettings:
//
//   absent, not a whole number, or -1   no request yet: 0 is written
//   1                                   the four corrections, at every call
//   anything else                       nothing
//
// The corrections, in order: \SYSTEM\INIT\ LOCAL SHARE "FALSE" (letters a to
// z in any case) -> "TRUE"; MAXFILEHANDLES below 200 -> "200"; LANGDRIVER not
// exactly "intl" -> "intl"; the same for \DRIVERS\PARADOX\INIT\ LANGDRIVER.
#pragma once

#include <string>

namespace database {

// `baseFolder` is the base's folder; the configuration in force is repaired.
// Raises what GetConfigParameter and SetConfigParameter raise, and
// platform::ConversionError for a MAXFILEHANDLES that is no whole number.
void CheckBDESettings(const std::string& baseFolder);
void CheckBDESettings(const std::string& baseFolder, const std::string& configPath);

}  // namespace database
