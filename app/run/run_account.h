// The account of a run: its log as the window shows it, then per stage what
// became of its export file's records, and the characters that a Paradox
// table could not hold and stored in their nearest form.
//
// A stage's records read are those of its export file; the stage tells of
// each record merged into an earlier row, skipped or refused; the others
// were imported. Its count is the number its closing log line starts with
// (its record counter, which counts the antecedents whose row refused their
// label among those imported). Its other log lines tell of records skipped
// or refused (the debug mode's date lines aside). A stage that stopped
// before its closing line gives only what it set aside until then.
//
// Texts are Windows-1252.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stages/view.h"

namespace app {

struct StageAccount {
  std::string label;              // "Patients"
  std::optional<int64_t> read;    // records of its export file
  std::optional<int64_t> counted; // from its closing log line
  int64_t reported = 0;           // its other log lines
  int64_t merged = 0;
  int64_t skipped = 0;
  int64_t refused = 0;
};

class RunAccount {
 public:
  void ClearLog();
  void AddLogLine(const std::string& line);
  // A step of the run begins; a stage when it walks an export file, whose
  // records are `records`.
  void StepStarting(const std::string& step, bool isStage, std::optional<int64_t> records);
  // A record of the stage under way gives no row of its own.
  void RecordSetAside(stages::RecordFate fate);
  // By table, as engine/paradox/files/code_page.h counts them.
  void SetNearestForms(std::map<std::string, int64_t> counts) { nearestForms_ = std::move(counts); }
  // The check's warnings before the purge, one line each: the records the
  // run was told it would set aside.
  void SetCheckWarnings(std::vector<std::string> lines) { checkWarnings_ = std::move(lines); }
  // Why the run stopped early; empty for a completed run.
  void SetStopReason(const std::string& reason) { stopReason_ = reason; }

  const std::vector<StageAccount>& stages() const { return stages_; }
  // Whether a stage skipped or refused a record (it logged a line of its own).
  bool SkippedOrRefused() const;
  // One line per stage, then the nearest forms, the count of the check's
  // warnings when there were any, then the stop reason.
  std::vector<std::string> Summary() const;
  // The log, a blank line and the summary, then the check's warnings after
  // a blank line, every line ending in CR LF.
  std::string FileText() const;

 private:
  std::vector<std::string> log_;
  std::vector<StageAccount> stages_;
  bool inStage_ = false;
  std::map<std::string, int64_t> nearestForms_;
  std::vector<std::string> checkWarnings_;
  std::string stopReason_;
};

// Saves the account in the base folder as qnimport-YYYYMMDD-HHMMSS.log
// (a suffix -2, -3... when taken) and returns its path. Raises
// platform::FileError when it cannot be written.
std::string SaveRunAccount(const std::string& baseFolder, const RunAccount& account, const QDateTime& now);

}  // namespace app
