/*
 * Checks the exact text a LineBuffer holds after loads, appends and a clear, with line breaks
 * compared byte by byte.
 */
#include "stages/line_buffer.h"

#include <gtest/gtest.h>

namespace {

using stages::LineBuffer;

TEST(LineBufferTest, LoadWritesEveryLineBreakAsCrLf) {
  const struct {
    // Only CR followed by LF counts as one break: "\n\r" gives two, and "\r\r\n" is a lone CR plus
    // a pair.
    std::string stored;
    std::string text;
  } cases[] = {
      {"", ""},
      {"one line", "one line"},
      {"a\r\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"a\nb", "a\r\nb"},
      {"a\n\rb", "a\r\n\r\nb"},
      {"a\r\r\nb\n", "a\r\n\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    LineBuffer buffer;
    // Earlier content makes a Load that failed to replace it show up, even for the empty case.
    buffer.AppendLine("previous");
    buffer.Load(c.stored);
    EXPECT_EQ(buffer.Text(), c.text) << "stored: " << c.stored;
  }
}

TEST(LineBufferTest, AppendLineStartsANewLineOnlyWhereNeeded) {
  LineBuffer buffer;
  buffer.AppendLine("first");
  EXPECT_EQ(buffer.Text(), "first\r\n");
  buffer.AppendLine("second");
  EXPECT_EQ(buffer.Text(), "first\r\nsecond\r\n");

  buffer.Load("stored");
  // The loaded text has no final break, so one goes before "added" and none after it.
  buffer.AppendLine("added");
  EXPECT_EQ(buffer.Text(), "stored\r\nadded");
  buffer.AppendLine("again");
  EXPECT_EQ(buffer.Text(), "stored\r\nadded\r\nagain");
}

TEST(LineBufferTest, AppendedTextKeepsItsLoneCarriageReturns) {
  LineBuffer buffer;
  buffer.AppendLine("a\rb");
  EXPECT_EQ(buffer.Text(), "a\rb\r\n");
  // An empty line still adds its own CR LF.
  buffer.AppendLine("");
  EXPECT_EQ(buffer.Text(), "a\rb\r\n\r\n");
  buffer.Clear();
  EXPECT_EQ(buffer.Text(), "");
}

}  // namespace
