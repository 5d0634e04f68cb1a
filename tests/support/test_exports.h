// Export folders for the tests: the fifteen files with their header only, a
// small sample practice, a file written line by line, and the records of a
// file read back as the stages read them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/sample/sample_export.h"

namespace testing_support {

// The fifteen export files, each holding a header line only.
void WriteMinimalExport(const std::string& folder);
// The sample practice's export at `scale` (0.01: a small practice), its
// letter documents in folder/Courrier; what it holds.
sample::SampleManifest WriteSampleExport(const std::string& folder, double scale = 0.01);
// Writes the export file `name` of `folder`: lines in UTF-8 here,
// Windows-1252 with CR LF ends on disk.
void WriteExportFile(const std::string& folder, const std::string& name, const std::vector<std::string>& lines);

// An export record: its values by column name.
using ExportRecord = std::map<std::string, std::string>;
// The records of an export file; `joined` reads records whose values run
// over several lines, as the correspondents and patients stages do, else
// one line per record.
std::vector<ExportRecord> ExportRecords(const std::string& path, bool joined);

}  // namespace testing_support
