// The errors raised by the Paradox table files, with their French messages.
//
// Every `table` and `file` argument is a name as the user knows it
// (Windows-1252), such as "PATIENTS.DB"; every `detail` is UTF-8 source text.
#pragma once

#include <string>

namespace engine::paradox {

// A file that does not read as the format says: what was wrong, in a few words.
[[noreturn]] void ThrowCorrupt(const std::string& file, const std::string& detail);
// A read, write or other system call that failed on a file (FileAccess).
[[noreturn]] void ThrowIoError(const std::string& action, const std::string& file, int errnoValue);
// A feature of the table that this engine does not handle.
[[noreturn]] void ThrowUnsupported(const std::string& table, const std::string& detail);
// A table that another program is changing at the moment (TableLocked).
[[noreturn]] void ThrowBeingWritten(const std::string& table);
// A request the table refuses (a wrong value, a position out of range...).
[[noreturn]] void ThrowGeneral(const std::string& table, const std::string& detail);

}  // namespace engine::paradox
