// Creating an empty destination base on an open connection: every table of
// DestinationTables(), then the rows of InitialContent().
//
//   base::CreateDestinationBase(database.connection());
//
// The settings files (base_settings_texts.h) are the caller's to write.
#pragma once

#include "database/destination_schema.h"
#include "engine/driver.h"

namespace base {

// Raises EngineError when a table cannot be created or a row inserted
// (a table of that name already exists, for one).
void CreateDestinationBase(engine::Connection& connection, const database::SchemaOptions& options = {});

}  // namespace base
