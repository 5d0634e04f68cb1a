// The progress of the current step as one line of text: the step, the
// records done, the rate, and a bar when the step's record count is known.
//
//   Patients [########------------]  40 %  8 000 / 20 000 enr.  1 250 enr./s
//   Consultations  12 000 enr.  3 100 enr./s
//
// Text is UTF-8, ready for the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Progress {
  std::string step;                 // UTF-8
  int64_t done = 0;                 // records handled so far
  std::optional<int64_t> total;     // the step's record count, when known
  double seconds = 0;               // since the step began
};

// At most `width` characters (the bar is left out first, then the text cut).
std::string FormatProgress(const Progress& progress, int width);

// 12345 -> "12 345".
std::string GroupThousands(int64_t value);

}  // namespace app
