// The system's ANSI character set, Windows-1252, and the text operations
// that depend on it.
//
// Text travels through the program as std::string holding Windows-1252
// bytes. It is converted only at the edges: to UTF-8 for the window and the
// terminal, to Unicode (QString) for QtSql. Paths are no such text
// (path_text.h). The conversions are lossless:
// the five bytes that Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters U+0081... of the same code, and
// back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

std::string AnsiToUtf8(std::string_view ansi);
// Characters that Windows-1252 cannot hold become '?'.
std::string Utf8ToAnsi(std::string_view utf8);

QString AnsiToQString(std::string_view ansi);
std::string QStringToAnsi(const QString& text);

// Shorthand for program texts written in UTF-8 source: Ansi("Purge des données").
inline std::string Ansi(std::string_view utf8) { return Utf8ToAnsi(utf8); }

// Upper-cases the letters a to z only; every other byte stays as it is.
std::string UpperAscii(std::string_view text);
// Upper-cases as the locale does for Windows-1252: a to z and the accented
// letters (é -> É, à -> À, ÿ -> Ÿ, š -> Š, œ -> Œ, ž -> Ž...). ß stays.
std::string UpperLocale(std::string_view text);
// Case-insensitive equality of the letters a to z only.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Removes the characters of codes 0 to 32 at both ends.
std::string Trim(std::string_view text);

}  // namespace platform
