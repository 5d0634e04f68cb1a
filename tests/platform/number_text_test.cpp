/*
 * Pins the strict reading of whole numbers, by a function that throws and one that returns false,
 * and the writing of them as text, out to the limits of int64_t.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include "platform/ansi_text.h"
#include "platform/errors.h"

namespace platform {
namespace {

TEST(NumberText, ReadsWholeNumbers) {
  struct Case {
    const char* text;
    int64_t value;
  };
  // clang-format off
  const Case cases[] = {{"0", 0},          {"007", 7},
                        {"  42", 42},      {"-12", -12},
                        {"+5", 5},         {"9223372036854775807", INT64_MAX},
                        {"-9223372036854775808", INT64_MIN}};
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(TextToInteger(c.text), c.value) << c.text;
  }
}

TEST(NumberText, RefusesEverythingElse) {
  // Spaces may lead but not follow, and a tab is no space: "  42" is read above, "12 " is refused.
  // 9223372036854775808 is one past the largest value and must be refused, not wrapped round.
  for (const char* text : {"", " ", "-", "+", "12 ", "1.0", "1,0", "0x1F", "$1F", "1e3", "--1",
                           "- 1", "\t1", "abc", "9223372036854775808", "-9223372036854775809",
                           "99999999999999999999999"}) {
    int64_t value = 99;
    EXPECT_FALSE(TryTextToInteger(text, value)) << "'" << text << "'";
    // A refused text leaves the caller's variable as it was.
    EXPECT_EQ(value, 99);
    EXPECT_THROW(TextToInteger(text), ConversionError) << "'" << text << "'";
  }
}

TEST(NumberText, TheErrorNamesTheText) {
  try {
    TextToInteger("12a");
    FAIL() << "no error raised";
  } catch (const ConversionError& error) {
    EXPECT_EQ(error.what(), Ansi("'12a' n'est pas une valeur entière correcte"));
  }
}

TEST(NumberText, WritesWholeNumbers) {
  EXPECT_EQ(IntegerToText(0), "0");
  EXPECT_EQ(IntegerToText(-42), "-42");
  // The smallest value has no positive counterpart in int64_t, so code that negated it before
  // writing its digits would overflow.
  EXPECT_EQ(IntegerToText(INT64_MIN), "-9223372036854775808");
}

}  // namespace
}  // namespace platform
