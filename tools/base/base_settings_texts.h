// The settings files of a destination base, as the files' text (Windows-1252,
// CR LF line ends), to be written beside the tables.
#pragma once

#include <string>

namespace base {

// EDITOR.INI: section DataBases describes the DATA tables of the base, one
// entry per table (name=description); the prescription table's description
// is "Prescriptions".
std::string EditorIniText();

struct BaseSettings {
  bool sqlServer = false;     // DBType 0 (SQL server) rather than 1 (Paradox)
  std::string databaseName;   // SQL server set-up: both names, or else an alias
  std::string serverName;
  std::string alias;          // an engine alias to use instead of the built-in set-up
};

// GRAVOTIK.VER: section DBKERNEL (the kind of base and how to reach it) and
// section Troubles (InitBDESettings=0: no engine configuration repair asked).
// Empty names are left out.
std::string GravotikVerText(const BaseSettings& settings);

}  // namespace base
