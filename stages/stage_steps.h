// The steps every import stage repeats, in one place.
//
//   exportfiles::ExportFile& file = OpenStageFile(run, export_files::kPatients);
//   ReopenTable(run.T, "MOTCONSU", "PATIENTS_ID;DATE_CONSULTATION");
//   while (ReadStageRecord(file, run)) {
//     run.T.Append();
//     PendingRows pending{&run.T};          // cancelled if an error unwinds
//     ... fill the row (a conversion error ends the run) ...
//     if (auto refusal = TryWrite([&] { run.T.Post(); })) {
//       run.view.AddLogLine(*refusal + " on IdItem " + code);
//       run.T.Cancel();
//     }
//   }
//
// A stage goes on after the database refuses one row; every other error
// (a conversion, a file, the engine outside a row's write, the user closing
// the program) leaves the stage and ends the run.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exportfiles/export_file.h"

namespace engine {
class Dataset;
class Table;
}  // namespace engine

namespace stages {

class RunContext;

// Opens export folder + `fileName` on the run's one export file handle and
// reads its header into run.HeaderFields. Raises platform::FileError when
// the file cannot be opened.
exportfiles::ExportFile& OpenStageFile(RunContext& run, std::string_view fileName);

// Reads the next record into run.RecordValues, joining lines until it has
// a value per column. False when no record is left: the end of the file, or
// blank lines that end it (they hold no record).
bool ReadStageRecord(exportfiles::ExportFile& file, RunContext& run);

// The column names in upper case (UpperLocale), for a stage that compares
// them so with every record: converted once per file.
std::vector<std::string> UpperColumnNames(const std::vector<std::string>& header);

// An export date's date text: what stands before its time of day, without
// blanks around it ("05/03/2001 09:00:00" -> "05/03/2001").
std::string DateText(const std::string& value);

// Closes the table, points it at `tableName` searched by `indexFieldNames`
// ("" for none) and opens it.
void ReopenTable(engine::Table& table, const std::string& tableName,
                 const std::string& indexFieldNames = "");

// Runs one write of a row (a Post, an ExecSql). When the database refuses
// it, returns the refusal's message; every other error passes through, a
// file of the base that cannot be written (FileAccess) included.
std::optional<std::string> TryWrite(const std::function<void()>& write);

// Rows being appended or edited that must not stay pending when an error
// ends the run: the destructor cancels those still pending.
class PendingRows {
 public:
  PendingRows(std::initializer_list<engine::Dataset*> datasets) : datasets_(datasets) {}
  ~PendingRows();
  PendingRows(const PendingRows&) = delete;
  PendingRows& operator=(const PendingRows&) = delete;

 private:
  std::vector<engine::Dataset*> datasets_;
};

// What a stage gathered and has not written yet, written when an error
// leaves the stage before it does, so that a run ended part-way leaves
// what writing each record at once would have left. The run then ends on
// that error: a failure of this write is not told over it.
class WrittenOnUnwind {
 public:
  explicit WrittenOnUnwind(std::function<void()> write) : write_(std::move(write)) {}
  ~WrittenOnUnwind();
  WrittenOnUnwind(const WrittenOnUnwind&) = delete;
  WrittenOnUnwind& operator=(const WrittenOnUnwind&) = delete;
  // The stage writes it itself.
  void Dismiss() { write_ = nullptr; }

 private:
  std::function<void()> write_;
};

}  // namespace stages
