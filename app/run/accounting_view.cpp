/*
 * Looks up the step's export file under the export folder, ignoring case, and gives its record
 * count to the account; a file not found leaves the count unknown.
 */
#include "app/run/accounting_view.h"

#include "app/run/export_record_count.h"
#include "platform/files.h"

namespace app {

void AccountingView::StepStarting(const std::string& step, const std::string& exportFile) {
  std::optional<int64_t> records;
  if (!exportFile.empty()) {
    if (auto path = platform::FindFileIgnoringCase(platform::AddBackslash(ExportFolder()), exportFile)) {
      records = CountExportRecords(*path);
    }
  }
  account_.StepStarting(step, !exportFile.empty(), records);
  view_.StepStarting(step, exportFile);
}

}  // namespace app
