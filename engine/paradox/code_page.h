// The code pages a Paradox table may store its text in, and their
// conversion to and from the program's Windows-1252 text.
//
// A table says in its header which code page its Alpha and Memo bytes are
// in: 437 or 850 for tables made under a DOS language driver, 1252 for the
// ANSI drivers (tables of Paradox 3 have no such word: they are in 437).
//
// Bytes below 0x80 are the same in every supported code page and pass
// unchanged, control characters included (a memo's CR LF stays CR LF).
// Every byte that exists in both code pages round-trips: 437 -> 1252 -> 437
// gives the byte back. A character that the target code page lacks becomes
// '?' (0x3F): CP437's box-drawing and Greek letters read as '?', the euro
// sign written into a CP437 table is stored as '?'.
#pragma once

#include <string>
#include <string_view>

namespace engine::paradox {

// 437, 850 and 1252.
bool IsSupportedCodePage(int codePage);

// Stored bytes to Windows-1252. An unsupported code page passes the bytes
// unchanged.
std::string CodePageToAnsi(std::string_view stored, int codePage);
// Windows-1252 to stored bytes. Only for supported code pages.
std::string AnsiToCodePage(std::string_view ansi, int codePage);
// Stored bytes to UTF-8, for display. An unsupported code page is read as
// Windows-1252.
std::string CodePageToUtf8(std::string_view stored, int codePage);

}  // namespace engine::paradox
