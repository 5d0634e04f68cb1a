/*
 * Checks how one line is cut into values, first against a table of fixed lines, then against
 * reference::SplitText on random ones. SplitLine fills a list that the caller provides; Split
 * wraps it to return a new list, and one test calls it directly to show that a used list can be
 * passed again.
 */
#include "exportfiles/split_line.h"

#include <gtest/gtest.h>

#include <random>

#include "tools/reference/reference_split.h"

namespace exportfiles {
namespace {

using Values = std::vector<std::string>;

Values Split(const std::string& line) {
  Values values;
  SplitLine(line, values);
  return values;
}

TEST(SplitLine, FollowsTheLineRules) {
  struct Case {
    std::string line;
    Values values;
  };
  // Blanks before an unquoted value are dropped and those behind it are kept. A separator at the
  // end of the line adds no empty value, while an empty pair of quotes counts as one.
  const Case cases[] = {
      {"12;Dupont;Jean", {"12", "Dupont", "Jean"}},
      {"12; Dupont ;Jean", {"12", "Dupont ", "Jean"}},
      {"1;;3", {"1", "", "3"}},
      {"1;2;", {"1", "2"}},
      {"1;2; \t", {"1", "2"}},
      {";1", {"", "1"}},
      {"", {}},
      {" \t\r ", {}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"x;y\";z", {"x;y", "z"}},
      {"\"\";\"\"", {"", ""}},
      {"\"a\" ;b", {"a", "b"}},
      {"\"a\"b;c", {"a", "b", "c"}},      // text right after a closing quote is a value of its own
      {"ab\tcd;e", {"ab", "cd", "e"}},    // a control character ends an unquoted field
      {"\"multi\rline\";2", {"multi\rline", "2"}},
      {"\"unclosed", {"unclose"}},        // the rest without its last character
      {"1;\"a\"\"b", {"1", "a\""}},
      {"1;\"a", {"1", ""}},               // a quote followed by at most one character
      {"1;\"", {"1", ""}},
      {"\"\"\"", {""}},
      {"\xE9t\xE9;\x80\x9F\xFF", {"\xE9t\xE9", "\x80\x9F\xFF"}},
      {std::string("a\0b;c", 5), {"a", "b", "c"}},  // a NUL is a control character, not the end
      {std::string("\"a\0b\"", 5), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Split(c.line), c.values) << testing::PrintToString(c.line);
  }
}

TEST(SplitLine, ReusesTheListWhateverItHeldBefore) {
  // Five values are replaced by two, so any that were not removed would show.
  Values values = {"old", "values", "that", "were", "longer"};
  SplitLine("a;b", values);
  EXPECT_EQ(values, (Values{"a", "b"}));
  // Two separators at the end give one empty value, the one between them.
  SplitLine("\"x\";y;z;;", values);
  EXPECT_EQ(values, (Values{"x", "y", "z", ""}));
  SplitLine("", values);
  EXPECT_TRUE(values.empty());
}

std::string RandomText(std::mt19937& random, size_t maxLength) {
  // Blank, separator and quote are listed twice to be drawn twice as often. The array is a list of
  // characters without an added NUL, so sizeof is 13 and the indexes drawn run from 0 to 12.
  static const char kAlphabet[] = {'a', 'b', ' ', ' ', ';', ';', '"', '"', '\t', '\r', '\0', '\xE9', '\x1A'};
  std::uniform_int_distribution<size_t> length(0, maxLength);
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 1);
  std::string text(length(random), ' ');
  for (char& c : text) c = kAlphabet[pick(random)];
  return text;
}

TEST(SplitLine, AgreesWithTheStepByStepRulesOnRandomLines) {
  std::mt19937 random(20240611);
  for (int i = 0; i < 200000; ++i) {
    const std::string line = RandomText(random, 24);
    ASSERT_EQ(Split(line), reference::SplitText(line).values) << testing::PrintToString(line);
  }
}

}  // namespace
}  // namespace exportfiles
