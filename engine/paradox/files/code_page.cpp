/*
 * Converts text one byte at a time between code pages 437 and 850 and Windows-1252, and expands
 * stored bytes to UTF-8. A code page is known by the address of its table of upper-half
 * characters. A pair of tables is matched character by character into a 256-byte map, built once
 * and then applied in place. Text bound for a table first tries that one-for-one map and moves to
 * a slower loop at the first character without a counterpart, where the output may grow. The
 * tallies of such characters are separate: callers add them, and one mutex guards the shared map.
 */
#include "engine/paradox/files/code_page.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace engine::paradox {
namespace {

using HighHalf = std::array<char16_t, 128>;  // Unicode of the bytes 0x80..0xFF

// Entry i is the character of byte 0x80 + i, so the order is the data: byte 0x9B is entry 27,
// U+00A2. The byte named at a line's end is that of the line's first entry.
constexpr HighHalf kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Same layout as kCp437, but many bytes differ: 0x9B is U+00F8 here and U+00A2 there, so text read
// with the wrong table turns into other valid characters without any error.
constexpr HighHalf kCp850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Windows-1252: 0xA0..0xFF are Latin-1. The five unassigned bytes keep the
// control character of the same code, as the program's ANSI text does.
constexpr HighHalf MakeCp1252() {
  constexpr char16_t k80to9F[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  HighHalf table{};
  for (int i = 0; i < 32; ++i) table[i] = k80to9F[i];
  // From 0xA0 up the byte is its own Unicode value: entry 105 becomes 0x80 + 105 = 0xE9.
  for (int i = 32; i < 128; ++i) table[i] = static_cast<char16_t>(0x80 + i);
  return table;
}
constexpr HighHalf kCp1252 = MakeCp1252();

// The callers compare the returned address with &kCp1252 and &kCp437 to tell the code pages apart,
// so this must hand out the tables themselves and not copies. Null means unsupported.
const HighHalf* HighHalfOf(int codePage) {
  switch (codePage) {
    case 437: return &kCp437;
    case 850: return &kCp850;
    case 1252: return &kCp1252;
    default: return nullptr;
  }
}

using ByteMap = std::array<uint8_t, 256>;

// The byte of `to` that shows the same character as each byte of `from`.
ByteMap BuildByteMap(const HighHalf& from, const HighHalf& to) {
  // Two bytes match when their tables give the same Unicode value. From 437 to 1252, byte 0x82 is
  // U+00E9, which 1252 has at 0xE9, so map[0x82] = 0xE9; byte 0xB0 is U+2591, which 1252 lacks, so
  // it stays '?'.
  ByteMap map{};
  for (int b = 0; b < 128; ++b) map[b] = static_cast<uint8_t>(b);
  for (int b = 0; b < 128; ++b) {
    map[0x80 + b] = '?';
    for (int c = 0; c < 128; ++c) {
      if (to[c] == from[b]) {
        map[0x80 + b] = static_cast<uint8_t>(0x80 + c);
        break;
      }
    }
  }
  return map;
}

// Takes only kCp437 or kCp850: any other table would get the 850 map, which is why callers turn
// 1252 and null away first. The maps are function statics, so the first call builds both, once,
// even with several threads.
const ByteMap& ToAnsiMap(const HighHalf& table) {
  static const ByteMap from437 = BuildByteMap(kCp437, kCp1252);
  static const ByteMap from850 = BuildByteMap(kCp850, kCp1252);
  return &table == &kCp437 ? from437 : from850;
}

// The opposite direction of ToAnsiMap, with the same precondition. Here '?' at a byte above 0x7F
// marks a character the DOS code page lacks, and AnsiToStoredText relies on that mark.
const ByteMap& FromAnsiMap(const HighHalf& table) {
  static const ByteMap to437 = BuildByteMap(kCp1252, kCp437);
  static const ByteMap to850 = BuildByteMap(kCp1252, kCp850);
  return &table == &kCp437 ? to437 : to850;
}

// The length of the run of bytes below 0x80 that starts `text`, which every
// byte map keeps as they are.
size_t AsciiRun(std::string_view text) {
  size_t n = 0;
  // The top bit of each of eight bytes. The test works in either byte order because it asks only
  // whether one of them is set; the byte loop below finds which.
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  for (uint64_t word; n + sizeof word <= text.size(); n += sizeof word) {
    // Copied rather than read through a cast pointer, as the text may start at an address not
    // aligned for a 64-bit word.
    std::memcpy(&word, text.data() + n, sizeof word);
    if (word & kHighBits) break;
  }
  while (n < text.size() && static_cast<uint8_t>(text[n]) < 0x80) ++n;
  return n;
}

// Maps the bytes above 0x7F of text[0, size) in place, up to the first whose
// map is '?' when `stopAtMissing`; returns where it stopped. Eight bytes
// without any above 0x7F are skipped at once.
size_t MapHighBytes(char* text, size_t size, const ByteMap& map, bool stopAtMissing) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = 0;
  for (;;) {
    for (uint64_t word; i + sizeof word <= size; i += sizeof word) {
      std::memcpy(&word, text + i, sizeof word);
      if (word & kHighBits) break;
    }
    // The word at i has a high byte, or fewer than eight bytes are left. At most eight are mapped
    // singly before the word test resumes, so mostly plain text returns quickly to the fast path.
    const size_t end = std::min(size, i + sizeof(uint64_t));
    // Nothing is left: i equals size, which tells the caller that the whole text was mapped.
    if (i == end) return i;
    for (; i < end; ++i) {
      const auto byte = static_cast<uint8_t>(text[i]);
      if (byte < 0x80) continue;
      // The byte at i is left unconverted, so the caller can take it up again from there.
      if (stopAtMissing && map[byte] == '?') return i;
      text[i] = static_cast<char>(map[byte]);
    }
  }
}

void RemapInPlace(std::string& text, const ByteMap& map) { MapHighBytes(text.data(), text.size(), map, false); }

std::string Remap(std::string_view text, const ByteMap& map) {
  std::string out(text);
  RemapInPlace(out, map);
  return out;
}

// The nearest form, in ASCII, of the Windows-1252 characters that a DOS
// code page may lack; empty for the unassigned bytes.
std::string_view NearestForm(uint8_t byte) {
  // A form has up to four characters, so a text can grow. The views point at string literals and a
  // static array and stay valid after the return.
  switch (byte) {
    case 0x80: return "EUR";
    case 0x82: return "'";
    case 0x83: return "f";
    case 0x84: return "\"";
    case 0x85: return "...";
    case 0x86: return "+";
    case 0x87: return "++";
    case 0x88: return "^";
    case 0x89: return "o/oo";
    case 0x8A: return "S";
    case 0x8B: return "<";
    case 0x8C: return "OE";
    case 0x8E: return "Z";
    case 0x91: return "'";
    case 0x92: return "'";
    case 0x93: return "\"";
    case 0x94: return "\"";
    case 0x95: return "*";
    case 0x96: return "-";
    case 0x97: return "-";
    case 0x98: return "~";
    case 0x99: return "TM";
    case 0x9A: return "s";
    case 0x9B: return ">";
    case 0x9C: return "oe";
    case 0x9E: return "z";
    case 0x9F: return "Y";
    case 0xA0: return " ";
    case 0xA1: return "!";
    case 0xA2: return "c";
    case 0xA3: return "L";
    case 0xA4: return "*";
    case 0xA5: return "Y";
    case 0xA6: return "|";
    case 0xA7: return "S";
    case 0xA8: return "\"";
    case 0xA9: return "(c)";
    case 0xAA: return "a";
    case 0xAB: return "<<";
    case 0xAC: return "-";
    case 0xAD: return "-";
    case 0xAE: return "(R)";
    case 0xAF: return "-";
    case 0xB0: return "o";
    case 0xB1: return "+/-";
    case 0xB2: return "2";
    case 0xB3: return "3";
    case 0xB4: return "'";
    case 0xB5: return "u";
    case 0xB6: return "P";
    case 0xB7: return ".";
    case 0xB8: return ",";
    case 0xB9: return "1";
    case 0xBA: return "o";
    case 0xBB: return ">>";
    case 0xBC: return "1/4";
    case 0xBD: return "1/2";
    case 0xBE: return "3/4";
    case 0xBF: return "?";
    case 0xC6: return "AE";
    case 0xD0: return "D";
    case 0xD7: return "x";
    case 0xD8: return "O";
    case 0xDE: return "TH";
    case 0xDF: return "ss";
    case 0xE6: return "ae";
    case 0xF0: return "d";
    case 0xF7: return "/";
    case 0xF8: return "o";
    case 0xFE: return "th";
    default: break;
  }
  // Letters with a form of their own, such as 0xC6 and 0xDF, have returned above, so their places
  // in kBase only keep the index aligned. 0xC9 gives index 9, 'E'.
  if (byte >= 0xC0) {
    // Accented letters: the letter without its accent.
    static constexpr char kBase[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    return std::string_view(&kBase[byte - 0xC0], 1);
  }
  // Reached by 0x81, 0x8D, 0x8F, 0x90 and 0x9D, and by plain ASCII, which no caller passes.
  return {};
}

// Guards nearestForms, which writers of different tables may update from different threads.
std::mutex nearestFormsMutex;
std::map<std::string, int64_t> nearestForms;

// Handles code points up to U+FFFF, enough for tables of char16_t without surrogates. U+20AC takes
// the last branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool IsSupportedCodePage(int codePage) { return HighHalfOf(codePage) != nullptr; }

std::string CodePageToAnsi(std::string_view stored, int codePage) {
  const HighHalf* table = HighHalfOf(codePage);
  if (table == nullptr || table == &kCp1252) return std::string(stored);
  return Remap(stored, ToAnsiMap(*table));
}

// The length does not change, since each byte maps to one byte. Windows-1252 and unsupported code
// pages leave the text untouched.
void ConvertCodePageToAnsi(std::string& text, int codePage) {
  const HighHalf* table = HighHalfOf(codePage);
  if (table != nullptr && table != &kCp1252) RemapInPlace(text, ToAnsiMap(*table));
}

std::string AnsiToCodePage(std::string_view ansi, int codePage) {
  const HighHalf* table = HighHalfOf(codePage);
  if (table == nullptr || table == &kCp1252) return std::string(ansi);
  return Remap(ansi, FromAnsiMap(*table));
}

// Adds to `replaced` without resetting it, so a caller can sum over many fields. With 437 and
// maxBytes 3, a euro sign followed by "5" is stored as "EUR": the digit no longer fits, and
// `replaced` grows by one.
std::string AnsiToStoredText(std::string_view ansi, int codePage, size_t maxBytes, int64_t& replaced) {
  const HighHalf* table = HighHalfOf(codePage);
  if (table == nullptr || table == &kCp1252) return std::string(ansi.substr(0, maxBytes));
  const ByteMap& map = FromAnsiMap(*table);
  // Most texts have every character in the code page: one byte for one,
  // up to the first that the code page lacks ('?' stands only for those
  // among the bytes above 0x7F).
  std::string out(ansi.substr(0, maxBytes));
  // Up to i, input and output have the same length, so i is a valid position in both.
  size_t i = MapHighBytes(out.data(), out.size(), map, true);
  if (i == out.size()) return out;
  // Keeps the part already mapped; the loop goes on from the original text, because the longer
  // forms break the one-for-one positions.
  out.resize(i);
  while (i < ansi.size() && out.size() < maxBytes) {
    // The run is limited to the room left, which may be zero when a high byte comes next.
    const size_t run = std::min(AsciiRun(ansi.substr(i)), maxBytes - out.size());
    out.append(ansi.substr(i, run));
    i += run;
    // Past this point ansi[i] is a byte above 0x7F, so a '?' from the map can only mean a missing
    // character.
    if (i == ansi.size() || out.size() >= maxBytes) break;
    const auto byte = static_cast<uint8_t>(ansi[i++]);
    const uint8_t stored = map[byte];
    if (stored != '?') {
      out += static_cast<char>(stored);
      continue;
    }
    // Counted even when the form is cut by the size limit.
    ++replaced;
    const std::string_view nearest = NearestForm(byte);
    // The cut may fall inside a form: with two bytes left, "EUR" is stored as "EU".
    out.append(nearest.empty() ? std::string_view("?") : nearest.substr(0, maxBytes - out.size()));
  }
  return out;
}

void CountNearestForms(const std::string& table, int64_t count) {
  // Tables without replacements get no entry in the tally.
  if (count == 0) return;
  // Upper-casing joins spellings that differ only in case: "orders" and "ORDERS" share one entry.
  // The key is UTF-8, and it is made before the lock is taken.
  const std::string name = QString::fromLatin1(table.data(), static_cast<qsizetype>(table.size())).toUpper().toStdString();
  const std::lock_guard<std::mutex> lock(nearestFormsMutex);
  nearestForms[name] += count;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// counting.
std::map<std::string, int64_t> NearestFormCounts() {
  const std::lock_guard<std::mutex> lock(nearestFormsMutex);
  return nearestForms;
}

void ResetNearestFormCounts() {
  const std::lock_guard<std::mutex> lock(nearestFormsMutex);
  nearestForms.clear();
}

std::string CodePageToUtf8(std::string_view stored, int codePage) {
  const HighHalf* table = HighHalfOf(codePage);
  if (table == nullptr) table = &kCp1252;
  std::string out;
  // A first guess with a quarter to spare; the string still grows if more characters need two or
  // three bytes.
  out.reserve(stored.size() + stored.size() / 4);
  for (char ch : stored) {
    const auto byte = static_cast<uint8_t>(ch);
    AppendUtf8(out, byte < 0x80 ? char32_t{byte} : char32_t{(*table)[byte - 0x80]});
  }
  return out;
}

}  // namespace engine::paradox
