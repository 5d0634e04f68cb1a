// The progress of the current step as one line of text: the stage's number,
// the step, the records done, the rate, and a bar when the step's record
// count is known; then the whole run's share, its time so far and the time
// left, once the run knows them.
//
//   3/8 Patients [########------------] 40 %  8 000 / 20 000 enr.  1 250 enr./s
//       | total 23 %, 1 min 20 s, reste 4 min 30 s          (on one line)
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
  int stage = 0;                    // 1-based, 0 outside the stages
  int stages = 0;
  std::optional<double> overall;    // the whole run's share, 0 to 1
  double elapsed = 0;               // since the run's stages were planned
  std::optional<double> remaining;  // seconds
};

// At most `width` characters (the bar is left out first, then the rate,
// then the time so far; then the text is cut).
std::string FormatProgress(const Progress& progress, int width);

// 12345 -> "12 345".
std::string GroupThousands(int64_t value);

}  // namespace app
