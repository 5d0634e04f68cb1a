// How long a login, and a statement, may wait for a SQL server before the
// run ends with a message rather than hang. A statement of an import writes
// one row or empties one table: minutes mean the server is gone or stuck.
#pragma once

namespace engine::sql {

inline constexpr int kLoginTimeoutSeconds = 15;
inline constexpr int kStatementTimeoutSeconds = 120;

}  // namespace engine::sql
