// What a script reads of a run (`qnimport import --summary FILE.json`): the
// times, the exit status and why, the base, the run's files, and per stage
// what became of its records, by reason. Keys are English and stay the same
// from one version to the next (README, "Summary for scripts"); texts are
// UTF-8, paths as the run had them.
#pragma once

#include <QDateTime>
#include <string>
#include <vector>

#include "app/run/import_run.h"
#include "app/run/run_account.h"

namespace app {

// How a run ended, as its front end sums it up.
struct RunEnd {
  QDateTime started;
  QDateTime finished;
  RunOutcome outcome = RunOutcome::Completed;
  int exitStatus = 0;
  // Stable keys of what made the exit status: "rows_refused",
  // "letters_folder_missing", "set_aside_above_threshold", "stopped"...
  std::vector<std::string> exitReasons;
  std::string message;  // Windows-1252: the run's last message
  // The folders as given, for a run that never reached its purge.
  std::string exportFolder;
  std::string lettersFolder;
  std::string baseFolder;
};

// "completed", "stopped", "interrupted", "not_confirmed"...
std::string OutcomeKey(RunOutcome outcome);

// The summary as JSON text (UTF-8). `run` gives the account and its files
// when the run reached its purge.
std::string RunSummaryJson(const ImportRun& run, const RunEnd& end);

}  // namespace app
