// Where in the export a run stopped: the stage's export file, the line of
// the record it was reading and, when the error quotes one of that record's
// values, its column. The messages of the run keep their own texts; the
// place goes with them in the run's account.
#pragma once

#include <string>

#include "stages/run_context.h"

namespace app {

// "CON CONSULTATION.txt, ligne 1234, colonne 3 (CODE_PATIENT)", or only the
// file and line when the message names none of the record's values; empty
// when no export file was being read (between two stages, in the purge).
std::string FailurePlace(const stages::RunContext& run, const std::string& message);

}  // namespace app
