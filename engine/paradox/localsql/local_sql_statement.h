// A statement of the local SQL that a folder of Paradox tables answers
// itself, as the parser hands it to the executor.
//
// The shapes are the ones the import uses:
//   SELECT * | Count(*) | col, ... FROM table [WHERE cond AND ...]
//   INSERT INTO table [(col, ...)] VALUES (value, ...)
//   UPDATE table SET col = value, ... [WHERE cond AND ...]
//   DELETE FROM table [WHERE cond AND ...]
// where a condition is `col = value` and a value a named parameter
// (":name"), a text in single quotes, a whole number or NULL.
#pragma once

#include <string>
#include <vector>

#include "engine/value.h"

namespace engine::paradox {

struct SqlOperand {
  enum class Kind { Parameter, Literal };
  Kind kind = Kind::Literal;
  std::string parameterName;  // Parameter: the name without its colon
  Value literal;              // Literal: an integer, a text or null
};

// `column = operand`, in a WHERE clause or a SET list.
struct SqlColumnValue {
  std::string column;
  SqlOperand operand;
};

struct SqlStatement {
  enum class Kind { Select, Insert, Update, Delete };
  enum class Projection { AllFields, Columns, Count };

  Kind kind = Kind::Select;
  std::string table;

  // SELECT: what is read. `countLabel` is the Count(*) item as written.
  Projection projection = Projection::AllFields;
  std::string countLabel;
  // SELECT Columns: the columns read; INSERT: the column list (empty when
  // the statement gives none: the values then fill the fields in order).
  std::vector<std::string> columns;
  std::vector<SqlOperand> values;           // INSERT
  std::vector<SqlColumnValue> assignments;  // UPDATE
  std::vector<SqlColumnValue> where;        // conditions joined by AND
};

}  // namespace engine::paradox
