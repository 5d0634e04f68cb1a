// The purge that starts every run: the patient data of the destination base
// is deleted and the tables' identifier counters are reset.
//
// The base's DATA tables are listed into TableNames (names of fewer than 11
// characters on a SQL server, without their owner; every "*.db" table of a
// Paradox folder); then MEDECINS, MEDTRAIT, PATIENTS, PATMEDTR, ANTECED,
// MOTCONSU, IMAGES and LETTERS are emptied with their counters set to 0,
// CPBANKS keeps only the rows of user 1 with its counter set to 4, and the
// DATA tables are emptied in ascending order with their counters set to 0.
// On a SQL server the short date format becomes "mm/dd/yyyy" for the rest of
// the run, the former one kept in SavedShortDateFormat.
//
// Nothing is caught: a missing table, a table that cannot be emptied, a
// CPBANKS without Medecins_ID or a counter that cannot be created stops the
// run; tables already emptied stay empty.
#pragma once

#include <string>
#include <vector>

namespace stages {
class RunContext;
}

namespace app {

// The tables emptied by every purge, in order.
const std::vector<std::string>& PurgedTables();

// The DATA tables among the tables a base lists, upper-cased and in
// ascending order: a SQL server's names without their "DBO." owner and
// shorter than 11 characters, a Paradox folder's "*.db" names cut at their
// first dot.
std::vector<std::string> DataTablesOf(const std::vector<std::string>& listed, bool isSqlBase);

void PurgeBase(stages::RunContext& run);

}  // namespace app
