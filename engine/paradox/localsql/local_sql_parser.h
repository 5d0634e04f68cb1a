// Reads a statement of the local SQL (see local_sql_statement.h).
//
// Keywords are read in any case, statements may span several lines and may
// end with ';'. Anything outside the supported shapes raises EngineError
// (Unsupported) with the message "Instruction SQL non prise en charge : "
// followed by the statement.
#pragma once

#include <string_view>

#include "engine/paradox/localsql/local_sql_statement.h"

namespace engine::paradox {

SqlStatement ParseLocalSql(std::string_view sql);

}  // namespace engine::paradox
