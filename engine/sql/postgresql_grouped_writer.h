// The grouped writer of PostgreSQL through QPSQL (grouped_writer.h): libpq
// on QPSQL's own connection (QSqlDriver::handle()), so that the groups run
// on another thread than the session's. Each text is prepared once; its
// values go in an EXECUTE as the literals that QPSQL itself writes for a
// prepared statement (the driver's own formatValue, NULL as QtSql takes
// it), so that the server reads the very values it would have read.
#pragma once

#include <QSqlDatabase>
#include <memory>

#include "engine/sql/grouped_writer.h"

namespace engine::sql {

// Null when `db` is no open QPSQL connection.
std::unique_ptr<GroupedWriter> MakePostgreSqlGroupedWriter(const QSqlDatabase& db);

}  // namespace engine::sql
