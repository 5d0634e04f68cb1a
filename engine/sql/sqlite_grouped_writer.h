// The grouped writer of SQLite (grouped_writer.h): statements prepared by
// SQLite itself, with their '?' as they are (QtSql would rename each one,
// which SQLite then looks up among the names before it, so that preparing
// would cost the square of the values), values bound as QSQLITE binds
// them. The steps of the transaction go along, in order with the groups.
#pragma once

#include <QSqlDatabase>
#include <memory>

#include "engine/sql/grouped_writer.h"

namespace engine::sql {

// Null when `db` is no open QSQLITE connection.
std::unique_ptr<GroupedWriter> MakeSqliteGroupedWriter(const QSqlDatabase& db);

}  // namespace engine::sql
