// The process-wide date settings and the text <-> date conversions that
// follow them, as a desktop runtime keeps them.
//
// The short date format is a pattern such as "dd/mm/yyyy" or "mm/dd/yyyy":
// d, m and y give the order of day, month and year; the separator of the
// pattern is not used, the process-wide date separator is. The run sets the
// separator to '/' and, on a SQL server, the format to "mm/dd/yyyy".
#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The short date format of the system: "dd/mm/yyyy", day first, whatever
// the machine's locale, or the value of the environment variable
// QNIMPORT_SHORT_DATE_FORMAT when set ("mm/dd/yyyy", "yyyy-mm-dd": its
// first character that is no letter is the date separator).
std::string SystemShortDateFormat();

char DateSeparator();
void SetDateSeparator(char separator);
std::string ShortDateFormat();
void SetShortDateFormat(std::string format);

// Reads a date under the current settings: day and month of one or two
// digits, a year of one to four digits (a year of one or two digits is taken
// within 50 years before and 49 years after the current year), separated by
// the date separator, in the order of the short date format, optionally
// followed by blanks; nothing else. Only dates that exist are accepted.
std::optional<QDate> TryTextToDate(std::string_view text);
// The same; a text that is no date raises ConversionError with the message
// "'<text>' n'est pas une date correcte".
QDate TextToDate(std::string_view text);
// A date written under the current settings (dd/mm/yyyy with '/' -> 05/01/2003).
std::string DateToText(const QDate& date);
// A date and time: the date, then a time "hh:mm:ss" after one blank when the
// time is not midnight.
std::string DateTimeToText(const QDateTime& dateTime);

}  // namespace platform
