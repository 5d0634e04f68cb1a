// Consultations and letters per year, in the export and in the base, for
// the run's report: what a practitioner checks first (did every year
// arrive?).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace engine {
class Query;
}

namespace app {

// Year 0 holds the records whose date does not read.
struct YearCounts {
  std::map<int, int64_t> exportConsultations;
  std::map<int, int64_t> baseConsultations;
  std::map<int, int64_t> exportLetters;
  std::map<int, int64_t> baseLetters;
  bool baseRead = false;
};

// The DATE column of CON CONSULTATION.txt and COU COURRIER GENERE.txt
// ("dd/mm/yyyy hh:mm:ss"); a file that cannot be read counts nothing.
void CountExportYears(const std::string& exportFolder, YearCounts& years);

// The dates of MOTCONSU and LETTERS, read through `query`. Raises
// engine::EngineError.
void CountBaseYears(engine::Query& query, YearCounts& years);

}  // namespace app
