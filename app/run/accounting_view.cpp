/*
 * Supplies what the run's account needs beyond the bare call: how many records a stage will read,
 * and how far the export file had been read when a record was set aside or the run stopped.
 * StepStarting keeps the stage's file name in stageFile_, and RunStopped later compares it with
 * the file that ReadFrom made visible.
 */
#include "app/run/accounting_view.h"

#include <QFileInfo>
#include <algorithm>

#include "app/run/export_record_count.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace app {

void AccountingView::StepStarting(const std::string& step, const std::string& exportFile) {
  std::optional<int64_t> records;
  const auto planned = std::find_if(planned_.begin(), planned_.end(), [&](const PlannedStage& stage) {
    return stage.label == step && stage.exportFile == exportFile;
  });
  // The plan's count spares a second reading of the file; a file that cannot be found leaves the
  // count empty.
  if (planned != planned_.end()) {
    records = planned->records;
  } else if (!exportFile.empty()) {
    if (auto path = platform::FindFileIgnoringCase(platform::AddBackslash(ExportFolder()), exportFile)) {
      records = CountExportRecords(*path);
    }
  }
  stageFile_ = exportFile;
  account_.StepStarting(step, exportFile, records);
  view_.StepStarting(step, exportFile);
}

void AccountingView::RecordSetAside(const stages::SetAside& setAside) {
  const bool reading = file_ != nullptr && file_->has_value();
  account_.RecordSetAside(setAside, reading ? (*file_)->RecordsRead() : 0, reading ? (*file_)->RecordLine() : 0);
}

void AccountingView::RunStopped() {
  if (stageFile_.empty()) return;
  // The file read is the stage's own, or the stage stopped before opening it.
  const bool reading = file_ != nullptr && file_->has_value() &&
                       QFileInfo(platform::PathToQString((*file_)->Path()))
                               .fileName()
                               .compare(platform::AnsiToQString(stageFile_), Qt::CaseInsensitive) == 0;
  // Another stage's file may still be there, and its count would be wrong for this one.
  if (!reading) {
    account_.StageStopped(0, false);
    return;
  }
  account_.StageStopped((*file_)->RecordsRead(), (*file_)->IsOpen());
}

}  // namespace app
