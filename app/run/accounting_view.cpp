#include "app/run/accounting_view.h"

#include <algorithm>

#include "app/run/export_record_count.h"
#include "platform/files.h"

namespace app {

void AccountingView::StepStarting(const std::string& step, const std::string& exportFile) {
  std::optional<int64_t> records;
  const auto planned = std::find_if(planned_.begin(), planned_.end(), [&](const PlannedStage& stage) {
    return stage.label == step && stage.exportFile == exportFile;
  });
  if (planned != planned_.end()) {
    records = planned->records;
  } else if (!exportFile.empty()) {
    if (auto path = platform::FindFileIgnoringCase(platform::AddBackslash(ExportFolder()), exportFile)) {
      records = CountExportRecords(*path);
    }
  }
  account_.StepStarting(step, !exportFile.empty(), records);
  view_.StepStarting(step, exportFile);
}

}  // namespace app
