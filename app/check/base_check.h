// What would end a run on a destination base, found before the run
// (`qnimport check --base`): the tables and fields that the run writes and
// the base lacks, and the tables the engine refuses to write. The base is
// set up as the run sets it up; nothing of it is changed: a Paradox base's
// tables are opened read-only, a SQL base is only read.
#pragma once

#include <optional>
#include <string>

#include "app/check/export_problem.h"

namespace engine {
class Database;
}

namespace app {

struct BaseCheck {
  // Errors (the run would stop) and warnings, table by table.
  ExportProblems problems;
  // The code page of a Paradox base whose tables keep their text in a DOS
  // code page (437 or 850), where some Windows-1252 characters take their
  // nearest form; nothing for a base in code page 1252 or a SQL base.
  std::optional<int> dosCodePage;
  // The run would write to a SQL server.
  bool sqlBase = false;
};

// The tables needed are those the run writes (base_backup.h), with the
// fields the destination schema gives them (database/destination_schema.h);
// the patient fields that the patients stage adds when they are missing
// are not needed. A base without a prescription table gets a warning: the
// run goes on without the prescriptions.
BaseCheck CheckBase(const std::string &baseFolder);

// The same check of the base a run has set up and connected: a SQL base is
// read through that connection (no second login), a Paradox base's tables
// in the folder the connection uses. Its flavour is not told (sqlBase).
BaseCheck CheckConnectedBase(const std::string &baseFolder, engine::Database &database);

}  // namespace app
