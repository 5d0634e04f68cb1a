// The run's summary as the command line gives it at the end, one line per
// stage: "  Patients : 2 lus = 1 importés + 0 fusionnés + 0 écartés + 1 refusés".
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <string>

namespace testing_support {

// The records of a stage's export file and what became of them.
struct StageFigures {
  int64_t read = -1, imported = -1, merged = -1, skipped = -1, refused = -1;
};

// The figures of each stage's line in `output`, by the stage's label (UTF-8).
// A line that still gives the account's line count fails the test: the
// closing line says it, the summary does not repeat it.
std::map<std::string, StageFigures> SummaryFigures(const QString& output);

}  // namespace testing_support
