// The rows a new destination base holds before any import: the first user,
// the bank accounts of the users (the purge keeps those of user 1), and one
// identifier counter per table.
#pragma once

#include <string>
#include <vector>

#include "engine/value.h"

namespace base {

struct TableRows {
  std::string table;
  std::vector<std::string> fields;             // the fields each row sets, in order
  std::vector<std::vector<engine::Value>> rows;  // one value per field; text in Windows-1252
};

// MEDECINS (user 1), CPBANKS (rows 1 to 4, two of them user 1's) and
// ID_VALUES (CPBANKS at 4, MEDECINS at 1, every other table at 0), in an
// order that inserts users before the rows that name them.
std::vector<TableRows> InitialContent();

}  // namespace base
