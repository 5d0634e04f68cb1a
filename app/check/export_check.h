// What a run would make of an export, found before the run: every export
// file read once, with the readers the stages use, for the values that
// would stop the run (errors) and the records it would skip (warnings).
#pragma once

#include <string>

#include "app/check/export_problem.h"

namespace app {

// The problems of the export in `exportFolder`, file after file in the
// order the run reads them; letters' documents are looked for in
// `lettersFolder`.
ExportProblems CheckExport(const std::string &exportFolder, const std::string &lettersFolder);

}  // namespace app
