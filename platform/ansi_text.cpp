#include "platform/ansi_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

namespace {

// Code points of the bytes 0x80 to 0x9F. The five bytes that Windows-1252
// leaves unassigned keep the C1 control of the same code.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ByteToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

// The byte of a code point, or '?' when Windows-1252 has no such character.
char CodePointToByte(char32_t codePoint) {
  // Codes 0x80 to 0x9F are left to the table: U+0081 is found there and gives 0x81, while U+0080
  // is not and gives '?'.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<char>(codePoint);
  }
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == codePoint) return static_cast<char>(0x80 + i);
  }
  return '?';
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Three bytes are enough because the code points come from ByteToCodePoint, whose largest is
// 0x2122. 0x20AC becomes E2 82 AC.
void AppendUtf8(char32_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[pos] and moves pos past it. A malformed
// sequence yields U+FFFD and moves past its first byte only.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t codePoint = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // Tested before the continuation bytes are read, so that a sequence cut off by the end of the
  // text is not read past it. E2 82 alone gives U+FFFD twice, once for each byte.
  if (pos + length > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < length; ++i) {
    // Moving one byte only keeps the byte that broke the sequence: C3 41 gives U+FFFD and then A.
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    codePoint = (codePoint << 6) | (byte(pos + i) & 0x3F);
  }
  // Refuses overlong forms, surrogates and codes past the Unicode range. C0 80 decodes to 0, below
  // the minimum of 0x80 for two bytes, and so does not pass as a zero byte.
  if (codePoint < minimum || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += length;
  return codePoint;
}

// Upper-case byte of every byte, as the locale upper-cases Windows-1252.
constexpr std::array<unsigned char, 256> MakeLocaleUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 32);
  // Starting at 0xE0 leaves 0xDF (ß) unchanged, and ending at 0xFE leaves out 0xFF, which minus 32
  // would turn into ß.
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF7) table[c] = static_cast<unsigned char>(c - 32);  // not the division sign
  }
  table[0x9A] = 0x8A;  // š -> Š
  table[0x9C] = 0x8C;  // œ -> Œ
  table[0x9E] = 0x8E;  // ž -> Ž
  table[0xFF] = 0x9F;  // ÿ -> Ÿ
  return table;
}

constexpr std::array<unsigned char, 256> kLocaleUpper = MakeLocaleUpperTable();

char UpperAsciiChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Without the cast, a signed char would make é (0xE9) negative and Trim would strip it.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 2);
  for (char c : ansi) AppendUtf8(ByteToCodePoint(static_cast<unsigned char>(c)), out);
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  // Enough for the whole result: each step consumes at least one byte and adds exactly one.
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) out += CodePointToByte(DecodeUtf8(utf8, pos));
  return out;
}

QString AnsiToQString(std::string_view ansi) {
  // Windows-1252 is Latin-1 but for the bytes 0x80 to 0x9F: the text is
  // widened as Latin-1 (Qt's vectorised loop), then those few put right,
  // looked for a block of bytes at a time.
  QString out = QString::fromLatin1(ansi.data(), static_cast<qsizetype>(ansi.size()));
  constexpr size_t kBlock = 16;
  const auto* bytes = reinterpret_cast<const unsigned char*>(ansi.data());
  QChar* chars = nullptr;
  for (size_t start = 0; start < ansi.size(); start += kBlock) {
    const size_t end = std::min(ansi.size(), start + kBlock);
    bool anyHighControl = false;
    for (size_t i = start; i < end; ++i) anyHighControl |= (bytes[i] & 0xE0) == 0x80;
    if (!anyHighControl) continue;
    if (chars == nullptr) chars = out.data();
    for (size_t i = start; i < end; ++i) chars[i] = QChar(ByteToCodePoint(bytes[i]));
  }
  return out;
}

std::string QStringToAnsi(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;  // one character outside the Basic Multilingual Plane: one '?'
      out += '?';
    } else {
      out += CodePointToByte(c.unicode());
    }
  }
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

std::string UpperLocale(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kLocaleUpper[static_cast<unsigned char>(c)]);
  return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  // The size test comes first because this std::equal takes no end for b and would read past a
  // shorter one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return UpperAsciiChar(x) == UpperAsciiChar(y); });
}

std::string Trim(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsTrimmed(text[first])) ++first;
  while (last > first && IsTrimmed(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

}  // namespace platform
