// What the write queue must know of a table to be certain that the server
// accepts a row before sending it: its columns, their limits and its
// primary key. A dialect describes a table this way only when nothing else
// can refuse or change a row: no constraint but the primary key and NOT
// NULL, no default, no trigger, no rule, columns of plain types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/field_def.h"

namespace engine::sql {

// How the server tells two values of a column apart in a key or a
// condition, so that the queue counts the rows that hold a value as the
// server would.
enum class ValueComparison {
  AsBound,  // as the values are bound: texts to the letter, dates to the millisecond
  // Collations (SQL Server): only texts of ASCII letters, digits and '_'
  // are told apart, compared as written or regardless of case; others are
  // left to the server.
  PlainText,
  PlainTextIgnoringCase,
  WholeSeconds,   // a date and time the column rounds (DATETIME): only whole seconds
  NotComparable,  // left to the server
};

struct QueueableColumn {
  std::string name;  // as the server reports it
  FieldType type = FieldType::Memo;
  int size = 0;  // Alpha: the most characters it holds
  bool notNull = false;
  std::string castType;  // the server's name of its type, for a typed list of values
  int64_t minInteger = 0;  // Short and Long: the range the type holds
  int64_t maxInteger = 0;
  ValueComparison comparison = ValueComparison::AsBound;
};

struct QueueableTable {
  // The server's own identity of the table, the same whatever name a
  // statement gives it ("[ANTECED]", "ANTECED"); "" when the name written
  // is taken as its identity.
  std::string object;
  std::vector<QueueableColumn> columns;
  std::vector<int> key;  // the primary key's columns, in key order; never empty
  // False for a server that stores any value in any column (SQLite): then
  // only NOT NULL and the key can refuse a row.
  bool checksValues = true;
  // The most values one statement of the queue carries for the table.
  size_t valuesPerStatement = 1000;
};

}  // namespace engine::sql
