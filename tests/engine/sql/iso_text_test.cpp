// The text a SQL base is given for a date or a time: Qt's own ISO forms
// ("yyyy-MM-dd", "HH:mm:ss" with ".zzz" only when there are milliseconds),
// over the whole range of years, at the edges of the day, and for invalid
// values.
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include "engine/sql/sql_dialect.h"

namespace engine::sql {
namespace {

TEST(IsoTextTest, DatesAndTimesAreWrittenAsQtWritesThem) {
  for (const QDate& date : {QDate(1, 1, 1), QDate(9, 9, 9), QDate(1950, 7, 14), QDate(2024, 2, 29),
                            QDate(9999, 12, 31), QDate(0, 1, 1), QDate(-44, 3, 15), QDate(10000, 1, 1), QDate()}) {
    EXPECT_EQ(IsoDate(date), date.toString(u"yyyy-MM-dd")) << date.toString(Qt::ISODate).toStdString();
  }
  for (const QTime& time : {QTime(0, 0), QTime(9, 5, 7), QTime(23, 59, 59, 999), QTime(12, 0, 0, 7), QTime()}) {
    const QString expected = time.toString(time.msec() == 0 ? u"HH:mm:ss" : u"HH:mm:ss.zzz");
    EXPECT_EQ(IsoTime(time), expected) << expected.toStdString();
  }
  EXPECT_EQ(IsoDateTime(QDateTime(QDate(2001, 3, 5), QTime(9, 30, 15, 40))), QStringLiteral("2001-03-05 09:30:15.040"));
}

}  // namespace
}  // namespace engine::sql
