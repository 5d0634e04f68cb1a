// The text conversions a field applies to what it is given.
#include "engine/value_conversion.h"

#include <gtest/gtest.h>

#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/errors.h"

namespace engine {
namespace {

using platform::Ansi;

// The short date format and the separator are settings held outside the test, so each test runs
// with day/month/year and puts the former values back. Without this, 05/03/2001 could be read as 3
// May on another setting.
class ValueConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFormat_ = platform::ShortDateFormat();
    savedSeparator_ = platform::DateSeparator();
    platform::SetShortDateFormat("dd/mm/yyyy");
    platform::SetDateSeparator('/');
  }
  void TearDown() override {
    platform::SetShortDateFormat(savedFormat_);
    platform::SetDateSeparator(savedSeparator_);
  }

 private:
  std::string savedFormat_;
  char savedSeparator_ = '/';
};

struct TextCase {
  FieldDef def;
  std::string text;
  Value expected;
};

TEST_F(ValueConversionTest, TextBecomesTheFieldsValue) {
  // Empty text gives an empty Value, even for an Alpha field. Alpha text is cut to the field's
  // size, here 5, but a Memo's size of 10 cuts nothing. Ansi() matters for the accented case:
  // three letters take three bytes there and six in UTF-8, which would not fit in 5. Numbers
  // accept a comma or a dot, and a timestamp without a time means midnight.
  const std::vector<TextCase> cases = {
      {{"N", FieldType::Long}, "42", Value::Integer(42)},
      {{"N", FieldType::Long}, "  -007", Value::Integer(-7)},
      {{"N", FieldType::Short}, "", Value()},
      {{"S", FieldType::Alpha, 5}, "", Value()},
      {{"S", FieldType::Alpha, 5}, "abcdefgh", Value::Text("abcde")},
      {{"S", FieldType::Alpha, 5}, Ansi("éèà"), Value::Text(Ansi("éèà"))},
      {{"M", FieldType::Memo, 10}, std::string(300, 'x'), Value::Text(std::string(300, 'x'))},
      {{"D", FieldType::Date}, "05/03/2001", Value::Date(QDate(2001, 3, 5))},
      {{"T", FieldType::Timestamp}, "05/03/2001 09:30:15",
       Value::DateTime(QDateTime(QDate(2001, 3, 5), QTime(9, 30, 15)))},
      {{"T", FieldType::Timestamp}, "05/03/2001", Value::DateTime(QDateTime(QDate(2001, 3, 5), QTime(0, 0)))},
      {{"H", FieldType::Time}, "09:30", Value::Time(QTime(9, 30))},
      {{"F", FieldType::Number}, "3,25", Value::Float(3.25)},
      {{"F", FieldType::Number}, "-1.5", Value::Float(-1.5)},
      {{"B", FieldType::Logical}, "true", Value::Logical(true)},
      {{"B", FieldType::Logical}, "F", Value::Logical(false)},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextToFieldValue(c.text, c.def), c.expected)
        << FieldTypeName(c.def.type) << " <- '" << c.text << "'";
    // A text Value must convert exactly as the bare text does.
    EXPECT_EQ(ConvertToFieldType(Value::Text(c.text), c.def), c.expected);
  }
}

TEST_F(ValueConversionTest, TextThatDoesNotConvertRaisesWithAFrenchMessage) {
  struct Bad {
    FieldDef def;
    std::string text;
    std::string message;
  };
  // Blanks are accepted before an integer, as "  -007" shows above, but not after it. A date must
  // exist in the calendar, so 31 February is refused although its form is right. The message
  // quotes the text as given, trailing blank included.
  const std::vector<Bad> cases = {
      {{"N", FieldType::Long}, "abc", Ansi("'abc' n'est pas une valeur entière correcte")},
      {{"N", FieldType::Long}, "12 ", Ansi("'12 ' n'est pas une valeur entière correcte")},
      {{"D", FieldType::Date}, "31/02/2001", Ansi("'31/02/2001' n'est pas une date correcte")},
      {{"F", FieldType::Number}, "1,2,3", Ansi("'1,2,3' n'est pas une valeur à virgule flottante correcte")},
      {{"B", FieldType::Logical}, "oui", Ansi("'oui' n'est pas une valeur booléenne correcte")},
  };
  for (const Bad& c : cases) {
    try {
      TextToFieldValue(c.text, c.def);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error for '" << c.text << "'";
    } catch (const platform::ConversionError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST_F(ValueConversionTest, ValuesOfOtherKindsFollowTheFieldType) {
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding up would give 3 for
  // the first, and cutting the fraction would give 3 for the second.
  EXPECT_EQ(ConvertToFieldType(Value::Float(2.5), {"N", FieldType::Long}), Value::Integer(2));
  EXPECT_EQ(ConvertToFieldType(Value::Float(3.5), {"N", FieldType::Long}), Value::Integer(4));
  // The number is written as text first and then cut to the field's size, so 12 in a one-character
  // field leaves "1".
  EXPECT_EQ(ConvertToFieldType(Value::Integer(12), {"S", FieldType::Alpha, 1}), Value::Text("1"));
  EXPECT_EQ(ConvertToFieldType(Value::DateTime(QDateTime(QDate(2001, 3, 5), QTime(9, 0))),
                               {"D", FieldType::Date}),
            Value::Date(QDate(2001, 3, 5)));
  EXPECT_EQ(ConvertToFieldType(Value::Date(QDate(2001, 3, 5)), {"T", FieldType::Timestamp}),
            Value::DateTime(QDateTime(QDate(2001, 3, 5), QTime(0, 0))));
  // 40000 is beyond 32767, the largest signed 16-bit number; it must raise an error rather than
  // wrap to a negative value.
  EXPECT_THROW(ConvertToFieldType(Value::Integer(40000), {"N", FieldType::Short}),
               platform::ConversionError);
  EXPECT_THROW(ConvertToFieldType(Value::Date(QDate(2001, 3, 5)), {"N", FieldType::Long}),
               platform::ConversionError);
}

// Numbers are written with a dot although a comma is also read, and a time is written with its
// seconds even when they are zero. An empty Value reads as "" or as 0, while text that is no
// number raises an error.
TEST_F(ValueConversionTest, ValuesReadAsText) {
  EXPECT_EQ(ValueToText(Value()), "");
  EXPECT_EQ(ValueToText(Value::Integer(-12)), "-12");
  EXPECT_EQ(ValueToText(Value::Float(3.25)), "3.25");
  EXPECT_EQ(ValueToText(Value::Logical(true)), "True");
  EXPECT_EQ(ValueToText(Value::Date(QDate(2001, 3, 5))), "05/03/2001");
  EXPECT_EQ(ValueToText(Value::DateTime(QDateTime(QDate(2001, 3, 5), QTime(9, 30)))),
            "05/03/2001 09:30:00");
  EXPECT_EQ(ValueToInteger(Value::Text("15")), 15);
  EXPECT_EQ(ValueToInteger(Value()), 0);
  EXPECT_THROW(ValueToInteger(Value::Text("x")), platform::ConversionError);
}

}  // namespace
}  // namespace engine
