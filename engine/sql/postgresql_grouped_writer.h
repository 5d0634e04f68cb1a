// The grouped writer of PostgreSQL through QPSQL (grouped_writer.h): libpq
// on QPSQL's own connection (QSqlDriver::handle()), so that the groups run
// on another thread than the session's.
//
// Inserts go in a COPY in its text format, each value written as the
// server would read the literal QPSQL writes for it. A group whose values
// COPY cannot carry so (a text with a NUL, a type other than text, number
// or truth value) goes as an EXECUTE, as updates do. A refused COPY leaves
// the transaction aborted, as a refused statement does: the session takes
// the segment back to its savepoint and runs the group again through QtSql,
// which tells the refusal.
//
// Updates and the queue's own statements: each text is prepared once; its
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
