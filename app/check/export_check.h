// What a run would make of an export, found before the run: every export
// file read once, with the readers the stages use, for the values that
// would stop the run (errors), the records it would skip and the characters
// a Paradox base in a DOS code page would store in their nearest form
// (warnings).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/check/export_problem.h"
#include "app/check/nearest_forms.h"

namespace app {

// What the check knows of the base the run writes.
struct ExportCheckOptions {
  // A run on a SQL server reads its dates otherwise than a Paradox run.
  bool sqlBase = false;
  // The base folder, when known: the letters folder may not be its own
  // document folder.
  std::string baseFolder;
  // With it, every value read is looked at, and its warnings follow the
  // others.
  std::optional<NearestFormTally> nearestForms;
  // Called every few thousand records, so that a window keeps up while a
  // large export is read; it may raise to stop the check.
  std::function<void()> yield;
  // Told the records of each file read to its end, counted as the stage
  // that reads the file takes them: a run plans its stages with them
  // rather than reading the files once more.
  std::function<void(const std::string &file, int64_t records)> counted;
};

// The problems of the export in `exportFolder`, file after file in the
// order the run reads them; letters' documents are looked for in
// `lettersFolder`.
ExportProblems CheckExport(const std::string &exportFolder, const std::string &lettersFolder,
                           const ExportCheckOptions &options = {});

}  // namespace app
