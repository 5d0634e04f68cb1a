/*
 * Checks that a signed 32-bit whole number is read with leading zeros or blanks allowed, and that
 * for other text TryWholeNumber gives no value and WholeNumber raises an error quoting it.
 */
#include "exportfiles/whole_number.h"

#include <gtest/gtest.h>

#include "platform/ansi_text.h"
#include "platform/errors.h"

namespace exportfiles {
namespace {

TEST(WholeNumber, ReadsThirtyTwoBitWholeNumbersOnly) {
  EXPECT_EQ(WholeNumber("007"), 7);
  EXPECT_EQ(WholeNumber("  -3"), -3);
  EXPECT_EQ(WholeNumber("2147483647"), 2147483647);
  // Written as a subtraction because 2147483648, before its minus sign, does not fit in an int.
  EXPECT_EQ(WholeNumber("-2147483648"), -2147483647 - 1);
  for (const char* text : {"2147483648", "-2147483649", "", "12 ", "1.0", "x"}) {
    EXPECT_EQ(TryWholeNumber(text), std::nullopt) << text;
    try {
      WholeNumber(text);
      ADD_FAILURE() << text;
    } catch (const platform::ConversionError& error) {
      EXPECT_EQ(error.what(), "'" + std::string(text) +
                                  platform::Ansi("' n'est pas une valeur entière correcte"));
    }
  }
}

}  // namespace
}  // namespace exportfiles
