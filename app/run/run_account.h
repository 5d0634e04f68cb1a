// The account of a run: its log as the window shows it, then per stage what
// became of its export file's records and why, the remarks on the run, and
// the characters that a Paradox table could not hold and stored in their
// nearest form.
//
// A stage's records read are those of its export file; the stage tells of
// each record merged into an earlier row, skipped or refused, with its
// reason; the others were imported. Its count is the number its closing log
// line starts with (its record counter, which counts the antecedents whose
// row refused their label among those imported). Its other log lines tell
// of records skipped or refused (the debug mode's date lines aside). A stage
// that stopped gives the records it read up to the stop.
//
// Texts are Windows-1252.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stages/set_aside.h"

namespace app {

// A record set aside, where its export file holds it.
struct SetAsideRecord {
  int64_t record = 0;  // its number in the file, from 1
  int64_t line = 0;    // the line it begins on, the header being line 1
  std::string code;
  std::string detail;  // the base's refusal, the document a letter lacks
};

// The records of a stage set aside for one reason.
struct ReasonAccount {
  stages::RecordFate fate = stages::RecordFate::Skipped;
  std::string key;   // stable, English: "detail_consultation_missing"
  std::string text;  // "détail d'une consultation non importée"
  int64_t count = 0;
  std::vector<SetAsideRecord> examples;  // the first kExamplesPerReason
};

inline constexpr size_t kExamplesPerReason = 3;

struct StageAccount {
  std::string label;              // "Patients"
  std::string key;                // stable, English: "patients"
  std::string exportFile;         // "GLB PATIENT.txt"
  std::optional<int64_t> read;    // records of its export file
  std::optional<int64_t> counted; // from its closing log line
  int64_t reported = 0;           // its other log lines
  int64_t merged = 0;
  int64_t skipped = 0;
  int64_t refused = 0;
  std::vector<ReasonAccount> reasons;  // in the order they first came
  // Every record skipped or refused, in the file's order, with the index of
  // its reason.
  std::vector<std::pair<size_t, SetAsideRecord>> rejects;
  // The stage stopped: the records it had read then, and whether the last
  // of them was under way (neither imported nor set aside).
  bool stopped = false;
  int64_t readAtStop = 0;
  bool stoppedInRecord = false;

  // The records imported: read less set aside (and the one under way at a
  // stop); nothing when the file's records are unknown.
  std::optional<int64_t> Imported() const;
  int64_t SetAside() const { return merged + skipped + refused; }
  // Read up to its end, or up to the stop.
  std::optional<int64_t> ReadSoFar() const { return stopped ? std::optional<int64_t>(readAtStop) : read; }
};

// What the run worked on, for the summary and the report: paths.
struct RunPlaces {
  std::string exportFolder;
  std::string lettersFolder;
  std::string baseFolder;
  std::string flavour;  // "paradox", "sqlite", "postgresql", "mssql"
  std::string backupFolder;
};

struct RunRemark {
  std::string key;   // "letters_folder_missing"
  std::string text;  // "le dossier des courriers ... n'existe pas ..."
};

class RunAccount {
 public:
  void ClearLog();
  void AddLogLine(const std::string& line);
  // A step of the run begins; a stage when it walks an export file, whose
  // records are `records`.
  void StepStarting(const std::string& step, const std::string& exportFile, std::optional<int64_t> records);
  // A record of the stage under way gives no row of its own: the `record`th
  // of its file, begun on `line`.
  void RecordSetAside(const stages::SetAside& setAside, int64_t record, int64_t line);
  // The stage under way stopped after reading `read` records, the last of
  // them unfinished when `inRecord`.
  void StageStopped(int64_t read, bool inRecord);
  // A remark on the run for the account only (the log's lines are fixed):
  // something a practice's export should not have. `key` is stable, English.
  void AddRemark(const std::string& key, const std::string& text) { remarks_.push_back({key, text}); }
  // By table, as engine/paradox/files/code_page.h counts them.
  void SetNearestForms(std::map<std::string, int64_t> counts) { nearestForms_ = std::move(counts); }
  // The check's warnings before the purge, one line each: the records the
  // run was told it would set aside.
  void SetCheckWarnings(std::vector<std::string> lines) { checkWarnings_ = std::move(lines); }
  // Why the run stopped early; empty for a completed run.
  void SetStopReason(const std::string& reason) { stopReason_ = reason; }
  void SetPlaces(RunPlaces places) { places_ = std::move(places); }
  void SetBackupFolder(const std::string& folder) { places_.backupFolder = folder; }
  void SetTimes(const QDateTime& started, const QDateTime& finished) {
    started_ = started;
    finished_ = finished;
  }

  const std::vector<StageAccount>& stages() const { return stages_; }
  const std::vector<std::string>& log() const { return log_; }
  const std::vector<RunRemark>& remarks() const { return remarks_; }
  const std::map<std::string, int64_t>& nearestForms() const { return nearestForms_; }
  const std::string& stopReason() const { return stopReason_; }
  const std::vector<std::string>& checkWarnings() const { return checkWarnings_; }
  const RunPlaces& places() const { return places_; }
  const QDateTime& started() const { return started_; }
  const QDateTime& finished() const { return finished_; }

  // Whether a stage skipped or refused a record (it logged a line of its own).
  bool SkippedOrRefused() const;
  // Rows that the base refused, in every stage.
  int64_t Refused() const;
  // One line per stage followed by its reasons, the remarks, the nearest
  // forms, the count of the check's warnings when there were any, then the
  // stop reason.
  std::vector<std::string> Summary() const;
  // The log, a blank line and the summary, then the check's warnings after
  // a blank line, every line ending in CR LF.
  std::string FileText() const;
  // The records skipped or refused, one line each: file; record; line;
  // code; reason (CR LF ends, Windows-1252, the export's quoting).
  std::string RejectsText() const;

 private:
  std::vector<std::string> log_;
  std::vector<StageAccount> stages_;
  std::vector<RunRemark> remarks_;
  bool inStage_ = false;
  std::map<std::string, int64_t> nearestForms_;
  std::vector<std::string> checkWarnings_;
  std::string stopReason_;
  RunPlaces places_;
  QDateTime started_;
  QDateTime finished_;
};

// Where a run's files go: qnimport-YYYYMMDD-HHMMSS in the base folder (a
// suffix -2, -3... when an account of that name exists), then .log for the
// account, -rejets.csv for the records set aside, .html for the report.
struct RunFiles {
  std::string account;
  std::string rejects;
  std::string report;
};
RunFiles RunFilesIn(const std::string& baseFolder, const QDateTime& now);

// Writes `text` to `path`. Raises platform::FileError, naming `what`, when
// it cannot be written.
void SaveRunFile(const std::string& path, const std::string& text, const std::string& what);

}  // namespace app
