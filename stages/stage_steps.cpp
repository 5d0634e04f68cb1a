#include "stages/stage_steps.h"

#include "engine/dataset.h"
#include "engine/engine_error.h"
#include "engine/table.h"
#include "exportfiles/reference_lookup.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "stages/run_context.h"

namespace stages {

exportfiles::ExportFile& OpenStageFile(RunContext& run, std::string_view fileName) {
  // A reference file changed since the last stage is read again from this
  // one on; within a stage the lookups trust what they indexed.
  exportfiles::CheckReferenceFilesAgain();
  exportfiles::ExportFile& file = run.ExportFile.emplace(
      platform::AddBackslash(run.ExportFolder()) + std::string(fileName));
  file.ReadHeader(run.HeaderFields);
  return file;
}

bool ReadStageRecord(exportfiles::ExportFile& file, RunContext& run) {
  if (file.AtEnd()) return false;
  file.ReadExportRecord(run.RecordValues, run.HeaderFields.size());
  return !(run.RecordValues.empty() && file.AtEnd());
}

std::vector<std::string> UpperColumnNames(const std::vector<std::string>& header) {
  std::vector<std::string> names;
  names.reserve(header.size());
  for (const std::string& name : header) names.push_back(platform::UpperLocale(name));
  return names;
}

std::string DateText(const std::string& value) {
  return platform::Trim(value.substr(0, value.find(' ')));
}

void ReopenTable(engine::Table& table, const std::string& tableName,
                 const std::string& indexFieldNames) {
  table.Close();
  table.SetTableName(tableName);
  table.SetIndexFieldNames(indexFieldNames);
  table.Open();
}

std::optional<std::string> TryWrite(const std::function<void()>& write) {
  try {
    write();
  } catch (const engine::EngineError& refusal) {
    // A file of the base that cannot be written is no refusal of the row:
    // the disk fails, and the run ends on it.
    if (refusal.code() == engine::EngineErrorCode::FileAccess) throw;
    // Nor is a server that did not answer in time: the run ends on it.
    if (refusal.code() == engine::EngineErrorCode::Timeout) throw;
    return std::string(refusal.what());
  }
  return std::nullopt;
}

PendingRows::~PendingRows() {
  for (engine::Dataset* dataset : datasets_) {
    const engine::Dataset::State state = dataset->state();
    if (state != engine::Dataset::State::Insert && state != engine::Dataset::State::Edit) continue;
    try {
      dataset->Cancel();
    } catch (...) {
      // Already unwinding or done: a cancel that fails leaves nothing to undo.
    }
  }
}

WrittenOnUnwind::~WrittenOnUnwind() {
  if (!write_) return;
  try {
    write_();
  } catch (...) {
    // The error that ended the stage is the one told.
  }
}

}  // namespace stages
