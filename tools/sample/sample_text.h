// Small text makers shared by the writers of the sample export files. Every
// text is Windows-1252; line breaks inside a text are CR LF, as the export
// writes them inside a quoted field.
#pragma once

#include <QDate>
#include <string>
#include <vector>

#include "tools/sample/random_source.h"
#include "tools/sample/sample_vocabulary.h"

namespace sample {

// "15/03/1950"
std::string DateText(const QDate& date);
// "15/03/1950 00:00:00" (minute 0: midnight, as the source writes dates without a time)
std::string DateTimeText(const QDate& date, int minuteOfDay);
std::string DateTimeText(int julianDay, int minuteOfDay);

// A French phone number: ten digits written "0478123456", "04 78 12 34 56" or
// "04.78.12.34.56". `prefix` gives the first two digits ("04", "06"...).
std::string PhoneNumber(RandomSource& rng, const char* prefix);

// Between `least` and `most` phrases picked from `phrases`, joined by blanks
// or, `multiLinePercent` times in a hundred, on several lines.
std::string Phrases(RandomSource& rng, const std::vector<std::string>& phrases, int least, int most,
                    double multiLinePercent);

// A code of a reference list: 0 (none) `nonePercent` times in a hundred, the
// list's missing code `missingPercent` times (always with `forceMissing`, so
// that even a small sample holds one), else one of its codes. Sets `unknown`
// when the code is the missing one.
int ReferenceCode(RandomSource& rng, const ReferenceList& list, double nonePercent,
                  double missingPercent, bool& unknown, bool forceMissing = false);

}  // namespace sample
