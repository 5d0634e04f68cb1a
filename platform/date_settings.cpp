/*
 * Turns text into dates and back under one process-wide pair of settings, a short date format and
 * a separator. The pair is built on first use from the environment variable or the defaults, and
 * the setters then replace one half without touching the other. Reading takes only the order of
 * day, month and year from the format and demands the current separator between them, whereas
 * writing follows the format character by character.
 */
#include "platform/date_settings.h"

#include <array>
#include <cctype>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/quoted_value.h"

namespace platform {

namespace {

// The short date format of the desktop the program was designed on, day
// first: the export's dates are read the same whatever the machine's locale.
constexpr const char* kDefaultShortDateFormat = "dd/mm/yyyy";

// The separator of the short date format QNIMPORT_SHORT_DATE_FORMAT gives,
// '/' otherwise.
char SystemDateSeparator() {
  if (const char* format = std::getenv("QNIMPORT_SHORT_DATE_FORMAT"); format && *format) {
    // The first ASCII character that is no letter wins: "yyyy-mm-dd" gives '-'. A format of
    // letters only falls through to '/'.
    for (const char* c = format; *c; ++c) {
      const auto byte = static_cast<unsigned char>(*c);
      if (byte < 0x80 && !std::isalpha(byte)) return *c;
    }
  }
  return '/';
}

struct DateSettings {
  char separator = SystemDateSeparator();
  std::string shortDateFormat = SystemShortDateFormat();
};

DateSettings& Settings() {
  // Built at the first call of a getter or setter; a later change of the environment variable does
  // not alter it.
  static DateSettings settings;
  return settings;
}

enum class DatePart { Day, Month, Year };

// The order of day, month and year in the short date format.
std::array<DatePart, 3> DateOrder(const std::string& format) {
  std::array<DatePart, 3> order{};
  size_t count = 0;
  bool seen[3] = {false, false, false};
  for (char c : format) {
    // Setting bit 0x20 folds capitals to lower case, so "DD/MM/YYYY" works too. Only the first
    // letter of each kind counts: "mm/dd/yyyy" gives Month, Day, Year.
    const char lower = static_cast<char>(c | 0x20);
    const int part = lower == 'd' ? 0 : lower == 'm' ? 1 : lower == 'y' ? 2 : -1;
    if (part < 0 || seen[part]) continue;
    seen[part] = true;
    order[count++] = static_cast<DatePart>(part);
  }
  // A format lacking one of the three letters is read day first.
  if (count != 3) return {DatePart::Day, DatePart::Month, DatePart::Year};
  return order;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to maxDigits decimal digits at text[pos].
bool ScanNumber(std::string_view text, size_t& pos, size_t maxDigits, int& number,
                size_t& digits) {
  number = 0;
  digits = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    // One digit too many fails the whole read; with callers asking for at most four digits, the
    // int cannot overflow.
    if (++digits > maxDigits) return false;
    number = number * 10 + (text[pos] - '0');
    ++pos;
  }
  return digits > 0;
}

// A year of one or two digits taken in the century that puts it within
// 50 years before and 49 years after the current year.
int ApplyCenturyWindow(int shortYear) {
  const int now = QDate::currentDate().year();
  // In 2024 the window is 1974 to 2073: 80 gives 1980, while 3 gives 1903, which lies before 1974
  // and becomes 2003.
  int year = (now - 50) - ((now - 50) % 100) + shortYear;
  if (year < now - 50) year += 100;
  return year;
}

void AppendNumber(std::string& out, int number, size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

std::string SystemShortDateFormat() {
  if (const char* format = std::getenv("QNIMPORT_SHORT_DATE_FORMAT"); format && *format) {
    return format;
  }
  return kDefaultShortDateFormat;
}

char DateSeparator() { return Settings().separator; }
void SetDateSeparator(char separator) { Settings().separator = separator; }
std::string ShortDateFormat() { return Settings().shortDateFormat; }
void SetShortDateFormat(std::string format) { Settings().shortDateFormat = std::move(format); }

std::optional<QDate> TryTextToDate(std::string_view text) {
  const std::array<DatePart, 3> order = DateOrder(ShortDateFormat());
  const char separator = DateSeparator();
  int day = 0, month = 0, year = 0;
  size_t yearDigits = 0;
  size_t pos = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != separator) return std::nullopt;
      ++pos;
    }
    int number = 0;
    size_t digits = 0;
    const bool isYear = order[i] == DatePart::Year;
    if (!ScanNumber(text, pos, isYear ? 4 : 2, number, digits)) return std::nullopt;
    if (order[i] == DatePart::Day) day = number;
    if (order[i] == DatePart::Month) month = number;
    if (isYear) year = number, yearDigits = digits;
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos != text.size()) return std::nullopt;
  // The count of digits decides, not the value: "03" goes through the century window, "0003" stays
  // year 3.
  if (yearDigits <= 2) year = ApplyCenturyWindow(year);
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  return date;
}

QDate TextToDate(std::string_view text) {
  if (std::optional<QDate> date = TryTextToDate(text)) return *date;
  throw ConversionError(QuotedValue(text) + " n'est pas une date correcte");
}

std::string DateToText(const QDate& date) {
  const std::string format = ShortDateFormat();
  std::string out;
  for (size_t i = 0; i < format.size();) {
    const char lower = static_cast<char>(format[i] | 0x20);
    size_t run = 1;
    while (i + run < format.size() && format[i + run] == format[i]) ++run;
    if (lower == 'd') {
      AppendNumber(out, date.day(), run >= 2 ? 2 : 1);
    } else if (lower == 'm') {
      AppendNumber(out, date.month(), run >= 2 ? 2 : 1);
    } else if (lower == 'y') {
      // For 2003, "yy" writes 03 and "yyyy" writes 2003.
      if (run <= 2) AppendNumber(out, date.year() % 100, 2);
      else AppendNumber(out, date.year(), 4);
    } else {
      // Only '/' stands for the current separator; a '-' in the format is written as it is.
      for (size_t k = 0; k < run; ++k) out += format[i] == '/' ? DateSeparator() : format[i];
    }
    i += run;
  }
  return out;
}

std::string DateTimeToText(const QDateTime& dateTime) {
  std::string out = DateToText(dateTime.date());
  const QTime time = dateTime.time();
  // An invalid time is left out just as midnight is.
  if (time.isValid() && time != QTime(0, 0)) {
    out += ' ';
    AppendNumber(out, time.hour(), 2);
    out += ':';
    AppendNumber(out, time.minute(), 2);
    out += ':';
    AppendNumber(out, time.second(), 2);
  }
  return out;
}

}  // namespace platform
