// The records of an export file, counted as the stages read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// Records joined as ReadExportRecord joins them; blank lines that end the
// file hold none. Nothing when the file cannot be read.
std::optional<int64_t> CountExportRecords(const std::string& path);

}  // namespace app
