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
// '?' (0x3F): CP437's box-drawing and Greek letters read as '?'. Text
// written into a table takes instead the nearest form of such a character
// (AnsiToStoredText), counted by table so that the run can tell how many.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace engine::paradox {

// 437, 850 and 1252.
bool IsSupportedCodePage(int codePage);

// Stored bytes to Windows-1252. An unsupported code page passes the bytes
// unchanged.
std::string CodePageToAnsi(std::string_view stored, int codePage);
// The same, converting `text` where it stands.
void ConvertCodePageToAnsi(std::string& text, int codePage);
// Windows-1252 to stored bytes. Only for supported code pages.
std::string AnsiToCodePage(std::string_view ansi, int codePage);
// Windows-1252 text as a table stores it, at most `maxBytes` bytes (cut
// there, as a field's size cuts a text): a character that the code page
// lacks takes its nearest form in characters every code page has (œ -> oe,
// € -> EUR, ’ -> ', – -> -, ™ -> TM, À -> A), '?' when it has none (the
// five unassigned bytes of 1252). `replaced` grows by the number of
// characters stored so. A 1252 table, or an unsupported code page, keeps
// the bytes as given.
std::string AnsiToStoredText(std::string_view ansi, int codePage, size_t maxBytes, int64_t& replaced);

// Characters stored in their nearest form since the process started (or
// the last reset), by table: the name the writer gave, upper-cased.
void CountNearestForms(const std::string& table, int64_t count);
std::map<std::string, int64_t> NearestFormCounts();
void ResetNearestFormCounts();

// Stored bytes to UTF-8, for display. An unsupported code page is read as
// Windows-1252.
std::string CodePageToUtf8(std::string_view stored, int codePage);

}  // namespace engine::paradox
