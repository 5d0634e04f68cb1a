#include "engine/paradox/files/code_page.h"

#include <gtest/gtest.h>

namespace engine::paradox {
namespace {

TEST(CodePage, EveryByteBothCodePagesShareRoundTrips) {
  for (int codePage : {437, 850}) {
    int withoutAnsiForm = 0;
    for (int b = 0; b < 256; ++b) {
      const std::string stored(1, static_cast<char>(b));
      const std::string ansi = CodePageToAnsi(stored, codePage);
      ASSERT_EQ(ansi.size(), 1u);
      // A real question mark also converts to "?", so it is kept out of the count and must
      // round-trip.
      if (ansi == "?" && b != '?') {
        ++withoutAnsiForm;
        continue;
      }
      EXPECT_EQ(AnsiToCodePage(ansi, codePage), stored) << codePage << " byte " << b;
    }
    // Box drawing, shading, Greek and mathematical signs have no Windows-1252 form.
    EXPECT_EQ(withoutAnsiForm, codePage == 437 ? 74 : 31) << codePage;
  }
}

TEST(CodePage, KnownCharactersAndTheReplacementOfMissingOnes) {
  EXPECT_EQ(AnsiToCodePage("\xE9t\xE9 \xC0 \xDF", 437), "\x82t\x82 ? \xE1");  // À is not in 437
  EXPECT_EQ(AnsiToCodePage("\xE9t\xE9 \xC0", 850), "\x82t\x82 \xB7");
  EXPECT_EQ(AnsiToCodePage("\x80uro", 437), "?uro");
  EXPECT_EQ(CodePageToAnsi("\xB0\xE0", 437), "??");
  EXPECT_EQ(AnsiToCodePage("a\r\nb\t\x01", 437), "a\r\nb\t\x01");
  // With 1252 on both sides the bytes pass unchanged, even 0x81, which has no character there.
  EXPECT_EQ(AnsiToCodePage("\x80\x81\xE9", 1252), "\x80\x81\xE9");
  EXPECT_EQ(CodePageToAnsi("\xB0\xE9", 936), "\xB0\xE9");  // unsupported: bytes as stored
  EXPECT_FALSE(IsSupportedCodePage(936));
  EXPECT_TRUE(IsSupportedCodePage(850));
}

TEST(CodePage, StoredTextTakesTheNearestFormCutAtTheFieldSize) {
  const struct {
    const char* ansi;
    int codePage;
    size_t maxBytes;
    const char* stored;
    int64_t replaced;
  } cases[] = {
      {"C\x9Cur", 437, 10, "Coeur", 1},           // œ
      {"Jean\x80", 437, 10, "JeanEUR", 1},        // €
      {"C\x9Cur", 437, 2, "Co", 1},               // cut inside the nearest form
      {"Jean\x80", 437, 6, "JeanEU", 1},
      {"\x92\x93\x94\x85\x96\x97\x99\x8C", 437, 20, "'\"\"...--TMOE", 8},
      {"\xC0 \xC8\xCA\xD4\xDD\xFD\xE3\xF5\xF0\xFE", 437, 20, "A EEOYyaodth", 10},
      {"\xC9t\xE9", 437, 10, "\x90t\x82", 0},  // É and é are in 437
      {"\xC9t\xE9", 437, 2, "\x90t", 0},
      {"Quoi ?", 850, 10, "Quoi ?", 0},          // a '?' of the text is no replacement
      {"\xE9t\xE9 \x9C", 437, 10, "\x82t\x82 oe", 1},  // é is in 437, œ is not
      {"\x81?", 437, 10, "??", 1},                // unassigned in 1252
      {"\xC0\x80", 850, 10, "\xB7" "EUR", 1},   // 850 has À, not €
      {"C\x9Cur\x80", 1252, 10, "C\x9Cur\x80", 0},
      {"C\x9Cur", 1252, 3, "C\x9Cu", 0},
  };
  for (const auto& c : cases) {
    int64_t replaced = 0;
    EXPECT_EQ(AnsiToStoredText(c.ansi, c.codePage, c.maxBytes, replaced), c.stored) << c.ansi << " " << c.codePage;
    EXPECT_EQ(replaced, c.replaced) << c.ansi << " " << c.codePage;
  }
}

// Long texts are converted eight bytes at a time where none is above 0x7F:
// every place of an accented or a missing character gives what converting
// each character alone gives.
TEST(CodePage, LongTextsConvertAsTheirCharactersOneByOne) {
  for (const char special : {'\xE9', '\x9C', '\xB0'}) {
    for (size_t at = 0; at < 19; ++at) {
      std::string text(19, 'a');
      text[at] = special;
      text += "\xC9 fin";
      std::string stored, ansi;
      int64_t replacedOneByOne = 0;
      for (const char c : text) {
        stored += AnsiToStoredText(std::string(1, c), 437, 10, replacedOneByOne);
        ansi += CodePageToAnsi(std::string(1, c), 437);
      }
      int64_t replaced = 0;
      EXPECT_EQ(AnsiToStoredText(text, 437, 100, replaced), stored) << at;
      EXPECT_EQ(replaced, replacedOneByOne) << at;
      EXPECT_EQ(CodePageToAnsi(text, 437), ansi) << at;
      std::string inPlace = text;
      ConvertCodePageToAnsi(inPlace, 437);
      EXPECT_EQ(inPlace, ansi) << at;
    }
  }
}

TEST(CodePage, Utf8ForDisplay) {
  // The shading byte 0xB0 keeps its own character here, although it has no ANSI form: display text
  // doesn't pass through Windows-1252.
  EXPECT_EQ(CodePageToUtf8("\x82\xB0", 437), "\xC3\xA9\xE2\x96\x91");
  EXPECT_EQ(CodePageToUtf8("\x80\xE9", 1252), "\xE2\x82\xAC\xC3\xA9");
  EXPECT_EQ(CodePageToUtf8("abc", 850), "abc");
}

}  // namespace
}  // namespace engine::paradox
