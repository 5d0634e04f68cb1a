/*
 * Counts an export's records by skipping them one by one, given the header's field count.
 */
#include "app/run/export_record_count.h"

#include <exception>
#include <vector>

#include "exportfiles/export_file.h"

namespace app {

std::optional<int64_t> CountExportRecords(const std::string& path) {
  try {
    exportfiles::ExportFile file(path);
    std::vector<std::string> header;
    file.ReadHeader(header);
    int64_t count = 0;
    while (!file.AtEnd()) {
      // Zero at the end means only blank lines were left, so nothing is counted.
      if (file.SkipExportRecord(header.size()) == 0 && file.AtEnd()) break;
      ++count;
    }
    return count;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace app
