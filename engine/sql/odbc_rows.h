// The columns and values of a result read through the ODBC interface the
// way QtSql's QODBC reads them, so that a read of odbc_statement.h gives
// the engine what the same read through QtSql gives: the same types (an
// INT as int, a BIT as int, a REAL as text, NUMERIC as double...), the
// same lengths, the same NULLs. Text is read as the driver hands it over
// (UTF-8, odbc_connection_string.h), whole before it is decoded: also a
// text the driver hands over in pieces without saying its length (longer
// in UTF-8 than its column's size), which QtSql reads as NULL.
#pragma once

#include <QSqlField>
#include <QVariant>

namespace engine::sql {

// Column `column` (from 1) of the result of `statement` (an ODBC statement
// handle): its name, type, length and precision; an empty field when the
// driver cannot describe it.
QSqlField DescribedColumn(void* statement, int column);

// The value of `column` in the row the statement is on, read as `info`
// (DescribedColumn) says; columns are read in order, each once.
QVariant ColumnValue(void* statement, int column, const QSqlField& info);

}  // namespace engine::sql
