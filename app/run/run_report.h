// The run's report for a person: one HTML page beside the account
// (qnimport-YYYYMMDD-HHMMSS.html) that opens anywhere, from a USB key on a
// machine without a network: its styles and pictures are inline, it loads
// nothing. It shows the base, the export and the times, a table and a bar
// picture of the stages (imported, merged, skipped, refused), the reasons
// records were set aside for, the remarks, the consultations and letters
// per year in the export and in the base, and the characters stored in
// their nearest form. Readable on a screen and printed.
#pragma once

#include <string>

#include "app/run/run_account.h"
#include "app/run/years_in_run.h"

namespace app {

// The page, UTF-8; it links to the account and the rejects file of `files`
// by their names (they stand beside it).
std::string RunReportHtml(const RunAccount& account, const YearCounts& years, const RunFiles& files);

}  // namespace app
