// An empty destination base, ready for an import (`qnimport init-base`).
//
// Without an alias, the folder becomes a Paradox base: the tables (text in
// code page 437, or 1252 with `ansi`) and their initial rows. With an alias,
// the same tables and rows go to the SQL base that the alias of the engine
// configuration (engine/engine_config.h) names, and the folder's
// GRAVOTIK.VER names the alias (an alias of a Paradox folder or a SQL base
// that already holds MEDECINS is refused). Either way the folder then holds
// GRAVOTIK.VER, EDITOR.INI and the letters folder `Letters`.
#pragma once

#include <string>

#include "database/destination_schema.h"

namespace base {

struct InitBaseOptions {
  std::string folder;  // Windows-1252, ending with a separator
  std::string alias;   // empty: a Paradox base in the folder
  bool ansi = false;   // Paradox tables in code page 1252 rather than 437
  database::SchemaOptions schema;
};

// Raises platform::Error (a file or the engine) when the base cannot be
// created: the folder already holds one, an unknown alias, a refusal of the
// engine.
void InitBase(const InitBaseOptions& options);

}  // namespace base
