/*
 * Formats dates and draws phone numbers, phrases and reference codes for the file writers. The
 * random makers advance the caller's source, so the number and order of their draws are part of
 * the result.
 */
#include "tools/sample/sample_text.h"

#include <algorithm>
#include <cstdio>

namespace sample {

std::string DateText(const QDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day(), date.month(), date.year());
  return text;
}

std::string DateTimeText(const QDate& date, int minuteOfDay) {
  // Hours wrap at 24 without moving the date: minute 1450 gives 00:10 on the date passed in.
  char text[12];
  std::snprintf(text, sizeof text, " %02d:%02d:00", minuteOfDay / 60 % 24, minuteOfDay % 60);
  return DateText(date) + text;
}

std::string DateTimeText(int julianDay, int minuteOfDay) {
  return DateTimeText(QDate::fromJulianDay(julianDay), minuteOfDay);
}

std::string PhoneNumber(RandomSource& rng, const char* prefix) {
  char digits[9];
  // Padded with zeros to eight digits: 42 becomes 00000042.
  std::snprintf(digits, sizeof digits, "%08d", rng.Below(100000000));
  std::string number = std::string(prefix) + digits;
  int style = rng.Below(3);
  if (style == 0) return number;
  std::string grouped;
  for (size_t i = 0; i < number.size(); i += 2) {
    if (i > 0) grouped += style == 1 ? ' ' : '.';
    grouped += number.substr(i, 2);
  }
  return grouped;
}

std::string Phrases(RandomSource& rng, const std::vector<std::string>& phrases, int least, int most,
                    double multiLinePercent) {
  // Drawn once for the whole text, which is therefore either on one line or has one phrase per
  // line.
  const char* separator = rng.Chance(multiLinePercent) ? "\r\n" : " ";
  // Distinct phrases: a random start, then a random step through the list.
  const int size = static_cast<int>(phrases.size());
  const int count = std::min(rng.Between(least, most), size);
  const int start = rng.Below(size);
  // Needs at least two phrases, since the range would otherwise be empty. With 7 phrases, start 5
  // and step 3, the indexes run 5, 1, 4.
  const int step = rng.Between(1, size - 1);
  std::string text;
  for (int i = 0, index = start; i < count; ++i, index = (index + step) % size) {
    if (i > 0) text += separator;
    text += phrases[static_cast<size_t>(index)];
  }
  return text;
}

int ReferenceCode(RandomSource& rng, const ReferenceList& list, double nonePercent,
                  double missingPercent, bool& unknown, bool forceMissing) {
  unknown = false;
  if (!forceMissing && rng.Chance(nonePercent)) return 0;
  if (forceMissing || rng.Chance(missingPercent)) {
    unknown = true;
    return list.missingCode;
  }
  return rng.Between(1, static_cast<int>(list.labels.size()));
}

}  // namespace sample
