/*
 * Checks three text conversions against tables of inputs and exact outputs. The date conversion
 * depends on settings shared by the whole process, so its test sets them first and puts them back
 * at the end. The phone and social security tests need no preparation.
 */
#include "exportfiles/value_format.h"

#include <gtest/gtest.h>

#include "platform/date_settings.h"

namespace exportfiles {
namespace {

TEST(ConvertDate, SwapsDayAndMonthWhenTheResultIsADateOfTheSqlRun) {
  const std::string savedFormat = platform::ShortDateFormat();
  const char savedSeparator = platform::DateSeparator();
  // The swapped text must be a date with the month first: 25/12/2003 becomes 12/25/2003, but
  // 12/13/2003 would become month 13 and gives an empty text.
  platform::SetShortDateFormat("mm/dd/yyyy");
  platform::SetDateSeparator('/');
  // clang-format off
  const std::pair<const char*, const char*> cases[] = {
      {"25/12/2003", "12/25/2003"}, {"31/02/2003", ""},   {"5/1/98", "1/5/98"},
      {"25/12/2003 10:30", ""},     {"25/12/2003  ", "12/25/2003  "},
      {"20031225", ""},             {"", ""},             {"12/2003", ""},
      {"13/12/2003", "12/13/2003"}, {"12/13/2003", ""},   {"25/12/2003/1", ""},
      {"aa/bb/cc", ""},
  };
  // clang-format on
  for (const auto& [text, expected] : cases) {
    // EXPECT lets the loop go on after a failure, so the settings are still restored below.
    EXPECT_EQ(ConvertDate(text), expected) << text;
  }
  platform::SetShortDateFormat(savedFormat);
  platform::SetDateSeparator(savedSeparator);
}

// At most four blanks are inserted, so digits after the eighth stay together.
TEST(FormatPhone, PutsTheDigitsInPairs) {
  const std::pair<const char*, const char*> cases[] = {
      {"0123456789", "01 23 45 67 89"},
      {"01 23 45 67 89", "01 23 45 67 89"},
      {"01.23.45.67.89", "01 23 45 67 89"},
      {"012345678901", "01 23 45 67 8901"},
      {"+33 1 23 45 67 89", "33 12 34 56 789"},
      {"0123.", "01 23 "},
      {"01234567 ", "01 23 45 67 "},
      {"   ", ""},
      {"", ""},
      {"abc", ""},
      {"1", "1"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(FormatPhone(text), expected) << text;
  }
}

// The blank appears only when something follows the thirteenth digit.
TEST(FormatSocialSecurityNumber, PutsOneBlankAfterTheThirteenthDigit) {
  const std::pair<const char*, const char*> cases[] = {
      {"150037501234567", "1500375012345 67"},
      {"1 50 03 75 012 345 67", "1500375012345 67"},
      {"1500375012345", "1500375012345"},
      {"1500375012345 ", "1500375012345 "},
      {" \t", ""},
      {"15-00", "1500"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(FormatSocialSecurityNumber(text), expected) << text;
  }
}

}  // namespace
}  // namespace exportfiles
