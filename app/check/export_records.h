// Reading an export file's records for a check, with the run's own reader
// (exportfiles/export_file.h) and the way the stage that reads the file
// takes its records.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/check/export_problem.h"

namespace app {

// How a stage takes its records from the file.
enum class RecordReading {
  Joined,      // lines joined until the record has a value per column
  SingleLine,  // one physical line per record, nothing joined
};

// One record as the stage sees it.
struct ExportRecord {
  int number = 0;  // from 1, after the header
  const std::vector<std::string> &header;
  const std::vector<std::string> &values;
};

// Calls `visit` on each record of `fileName` in `exportFolder`. A file that
// cannot be opened or read adds an error to `problems` (the missing file's
// message when there is none); false then.
bool ForEachRecord(const std::string &exportFolder, const std::string &fileName, RecordReading reading,
                   ExportProblems &problems, const std::function<void(const ExportRecord &)> &visit);

}  // namespace app
