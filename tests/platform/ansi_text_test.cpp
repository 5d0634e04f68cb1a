/*
 * Checks the conversions between Windows-1252 bytes, UTF-8 and QString, then the upper-casing,
 * comparison and trimming of Windows-1252 text. Bytes above 127 are mostly written as escapes,
 * since the source text itself is UTF-8.
 */
#include "platform/ansi_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The zero byte is included, so a conversion that stopped at a NUL would fail the round trips.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(AnsiText, EveryByteSurvivesTheRoundTripsThroughUtf8AndQString) {
  const std::string bytes = AllBytes();
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(bytes)), bytes);
  EXPECT_EQ(QStringToAnsi(AnsiToQString(bytes)), bytes);
}

TEST(AnsiText, HighBytesAreTheWindowsCharactersNotLatin1Controls) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  // Windows-1252 assigns no character to 81, 8D, 8F, 90 and 9D. They are expected as the control
  // characters of the same number, which lets them survive a round trip.
  const Case cases[] = {{0x80, "€"}, {0x85, "…"}, {0x8A, "Š"}, {0x8C, "Œ"}, {0x92, "’"},
                        {0x96, "–"}, {0x99, "™"}, {0x9C, "œ"}, {0x9F, "Ÿ"}, {0xE9, "é"},
                        {0xA0, "\u00A0"}, {0x81, "\u0081"}, {0x8D, "\u008D"},
                        {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x9D, "\u009D"}};
  for (const Case& c : cases) {
    const std::string ansi(1, static_cast<char>(c.byte));
    EXPECT_EQ(AnsiToUtf8(ansi), c.utf8) << int(c.byte);
    EXPECT_EQ(AnsiToQString(ansi), QString::fromUtf8(c.utf8)) << int(c.byte);
  }
  // The literal is split after \xE9 because the e that follows would be read as another
  // hexadecimal digit.
  EXPECT_EQ(Ansi("Purge des données : 5 €"), "Purge des donn\xE9" "es : 5 \x80");
}

TEST(AnsiText, CharactersOutsideWindows1252BecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi("a\u4E2Db"), "a?b");
  EXPECT_EQ(Utf8ToAnsi("\U0001F600"), "?");
  EXPECT_EQ(Utf8ToAnsi("\u0080"), "?");  // a C1 control that has a character of its own
  EXPECT_EQ(Utf8ToAnsi("x\xC3"), "x?");  // a sequence cut short
  EXPECT_EQ(Utf8ToAnsi("\xFF" "a"), "?a");
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("\U0001F600z")), "?z");
}

TEST(AnsiText, UpperCasings) {
  // UpperAscii must leave é, à and ÿ alone, where UpperLocale changes them. ß and µ stay as they
  // are in both, having no capital in Windows-1252.
  EXPECT_EQ(UpperAscii("abc \xE9\xE0\xFF xyz"), "ABC \xE9\xE0\xFF XYZ");
  // é à ÿ š œ ž ç ñ ß µ ÷ -> É À Ÿ Š Œ Ž Ç Ñ ß µ ÷
  EXPECT_EQ(UpperLocale("abc \xE9\xE0\xFF\x9A\x9C\x9E\xE7\xF1\xDF\xB5\xF7"),
            "ABC \xC9\xC0\x9F\x8A\x8C\x8E\xC7\xD1\xDF\xB5\xF7");
  EXPECT_EQ(UpperLocale("D\xC9J\xC0 1;2"), "D\xC9J\xC0 1;2");
  EXPECT_TRUE(EqualsIgnoreAsciiCase("Code Patient", "CODE PATIENT"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase("\xE9t\xE9", "\xC9T\xC9"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase("abc", "abcd"));
}

TEST(AnsiText, TrimRemovesCodesUpTo32AtBothEnds) {
  // The length of 10 is given because the literal holds a NUL, at which the string would otherwise
  // end.
  EXPECT_EQ(Trim(std::string(" \t\r\n\0x y\x01 ", 10)), "x y");
  EXPECT_EQ(Trim(" \xA0x\xA0 "), "\xA0x\xA0");  // the no-break space is a character
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
}

}  // namespace
}  // namespace platform
