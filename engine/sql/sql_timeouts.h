// How long a login, and a statement, may wait for a SQL server before the
// run ends with a message rather than hang. A statement of an import writes
// one row or empties one table: minutes mean the server is gone or stuck.
#pragma once

#include <chrono>
#include <cstdlib>

namespace engine::sql {

inline constexpr int kLoginTimeoutSeconds = 15;
inline constexpr int kStatementTimeoutSeconds = 120;

// Past the bound, the client cancels the statement and gives the server
// this long (or the bound, if shorter) before it cuts the connection
// (server_watchdog.h).
inline constexpr int kCancelGraceSeconds = 10;

// The bound the client keeps on each wait for a statement:
// kStatementTimeoutSeconds, or QNIMPORT_SQL_STATEMENT_TIMEOUT (whole
// seconds, more than 0) when that is set, so that a test of a server that
// stops answering ends within seconds. The server's own timeout stays
// kStatementTimeoutSeconds.
inline std::chrono::milliseconds StatementBound() {
  const char* text = std::getenv("QNIMPORT_SQL_STATEMENT_TIMEOUT");
  if (text != nullptr) {
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && seconds > 0 && seconds <= kStatementTimeoutSeconds) {
      return std::chrono::seconds(seconds);
    }
  }
  return std::chrono::seconds(kStatementTimeoutSeconds);
}

}  // namespace engine::sql
