/*
 * Checks how dates are read and written under a short format and separator shared by the whole
 * process. The fixture saves both settings, starts each test with '/' and restores them
 * afterwards; the tests choose the format before converting. The final test covers the system's
 * default format and handles an environment variable instead.
 */
#include "platform/date_settings.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace platform {
namespace {

class DateSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSeparator_ = DateSeparator();
    savedFormat_ = ShortDateFormat();
    SetDateSeparator('/');
  }
  // GoogleTest runs this even after a failed assertion, so changed settings do not leak into other
  // tests.
  void TearDown() override {
    SetDateSeparator(savedSeparator_);
    SetShortDateFormat(savedFormat_);
  }

 private:
  char savedSeparator_ = '/';
  std::string savedFormat_;
};

TEST_F(DateSettingsTest, ReadsDatesInTheOrderOfTheShortFormat) {
  struct Case {
    const char* format;
    const char* text;
    QDate expected;  // invalid: no date
  };
  // The order is never guessed: 12/25/2003 is refused under dd/mm/yyyy. Trailing blanks are
  // accepted, but a leading blank, a time or an extra digit is not.
  const Case cases[] = {
      {"dd/mm/yyyy", "25/12/2003", QDate(2003, 12, 25)},
      {"dd/mm/yyyy", "5/1/2003", QDate(2003, 1, 5)},
      {"dd/mm/yyyy", "05/01/2003   ", QDate(2003, 1, 5)},
      {"dd/mm/yyyy", "29/02/2004", QDate(2004, 2, 29)},
      {"dd/mm/yyyy", "29/02/2003", QDate()},
      {"dd/mm/yyyy", "31/04/2003", QDate()},
      {"dd/mm/yyyy", "12/25/2003", QDate()},
      {"dd/mm/yyyy", "25/12/2003 10:30", QDate()},
      {"dd/mm/yyyy", " 25/12/2003", QDate()},
      {"dd/mm/yyyy", "25/12", QDate()},
      {"dd/mm/yyyy", "/12/2003", QDate()},
      {"dd/mm/yyyy", "25/12/20031", QDate()},
      {"dd/mm/yyyy", "025/12/2003", QDate()},
      {"dd/mm/yyyy", "25-12-2003", QDate()},
      {"dd/mm/yyyy", "00/12/2003", QDate()},
      {"dd/mm/yyyy", "25/12/0000", QDate()},
      {"dd/mm/yyyy", "", QDate()},
      {"mm/dd/yyyy", "12/25/2003", QDate(2003, 12, 25)},
      {"mm/dd/yyyy", "25/12/2003", QDate()},
      {"mm/dd/yyyy", "1/5/0998", QDate(998, 1, 5)},
      {"yyyy/mm/dd", "2003/12/25", QDate(2003, 12, 25)},
  };
  for (const Case& c : cases) {
    SetShortDateFormat(c.format);
    const std::optional<QDate> date = TryTextToDate(c.text);
    // No date becomes an invalid QDate, which equals the QDate() of the refused cases.
    EXPECT_EQ(date.value_or(QDate()), c.expected) << c.format << " '" << c.text << "'";
  }
}

TEST_F(DateSettingsTest, ShortYearsFallWithinFiftyYearsAroundTheCurrentYear) {
  SetShortDateFormat("dd/mm/yyyy");
  const int now = QDate::currentDate().year();
  // The offsets include both ends of the hundred-year window. In 2030 it would run from 1980 to
  // 2079, so 80 means 1980 and 79 means 2079.
  for (int offset : {-50, -1, 0, 1, 49}) {
    const int year = now + offset;
    // No zero is added, so a year such as 2005 is tested as "5".
    const std::string text = "01/01/" + std::to_string(year % 100);
    EXPECT_EQ(TryTextToDate(text).value_or(QDate()).year(), year) << text;
  }
  // The year is 2005 until the window starts after it: from 2056 on, 5 means 2105.
  const int oneDigit = 2000 + 5 + ((now - 50 > 2005) ? 100 : 0);
  EXPECT_EQ(TryTextToDate("1/1/5").value_or(QDate()).year(), oneDigit);
}

TEST_F(DateSettingsTest, FollowsTheDateSeparator) {
  SetShortDateFormat("dd/mm/yyyy");
  SetDateSeparator('.');
  EXPECT_EQ(TryTextToDate("25.12.2003").value_or(QDate()), QDate(2003, 12, 25));
  EXPECT_FALSE(TryTextToDate("25/12/2003"));
  // The '/' in the format stands for the current separator, so the output has dots.
  EXPECT_EQ(DateToText(QDate(2003, 1, 5)), "05.01.2003");
}

TEST_F(DateSettingsTest, WritesDatesAndTimes) {
  SetShortDateFormat("dd/mm/yyyy");
  EXPECT_EQ(DateToText(QDate(2003, 1, 5)), "05/01/2003");
  SetShortDateFormat("m/d/yy");
  EXPECT_EQ(DateToText(QDate(2003, 1, 5)), "1/5/03");
  SetShortDateFormat("mm/dd/yyyy");
  EXPECT_EQ(DateToText(QDate(987, 11, 25)), "11/25/0987");
  // Midnight is written without a time, so the text cannot tell it from a bare date.
  EXPECT_EQ(DateTimeToText(QDateTime(QDate(2003, 1, 5), QTime(0, 0))), "01/05/2003");
  EXPECT_EQ(DateTimeToText(QDateTime(QDate(2003, 1, 5), QTime(9, 3, 7))), "01/05/2003 09:03:07");
}

TEST_F(DateSettingsTest, TextThatIsNoDateRaisesAConversionError) {
  SetShortDateFormat("dd/mm/yyyy");
  EXPECT_EQ(TextToDate("25/12/2003"), QDate(2003, 12, 25));
  try {
    TextToDate("31/02/2003");
    FAIL() << "no error raised";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "'31/02/2003' n'est pas une date correcte");
  }
}

// Day first whatever the locale; the environment variable wins.
TEST(SystemShortDateFormat, DayFirstUnlessTheEnvironmentVariableSaysOtherwise) {
  const QByteArray saved = qgetenv("QNIMPORT_SHORT_DATE_FORMAT");
  qputenv("QNIMPORT_SHORT_DATE_FORMAT", "mm/dd/yyyy");
  EXPECT_EQ(SystemShortDateFormat(), "mm/dd/yyyy");
  qunsetenv("QNIMPORT_SHORT_DATE_FORMAT");
  EXPECT_EQ(SystemShortDateFormat(), "dd/mm/yyyy");
  // If the variable was not set at the start, the removal above has already restored that state.
  if (!saved.isNull()) qputenv("QNIMPORT_SHORT_DATE_FORMAT", saved);
}

}  // namespace
}  // namespace platform
