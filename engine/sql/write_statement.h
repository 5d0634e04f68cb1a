// The two shapes of write that the import sends many times, recognised in
// a statement's text (with '?' placeholders) so that they can be grouped:
//   INSERT INTO T (A, B, C) VALUES (?, ?, ?)
//   UPDATE T SET A = ?, B = ? WHERE K = ? AND L = ?
// either one possibly followed by RETURNING *.
// Names are kept as written (plain, double-quoted or bracketed identifiers;
// a table may be schema-qualified). Any other text is not recognised.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine::sql {

struct WriteStatement {
  enum class Kind { Insert, Update };
  Kind kind = Kind::Insert;
  std::string table;
  // Insert: the columns, in the order of the values. Update: the columns
  // set, in the order of their values, before those of the condition.
  std::vector<std::string> columns;
  std::vector<std::string> conditionColumns;  // Update only
  bool returning = false;
};

std::optional<WriteStatement> ParseWriteStatement(const std::string& sql);

}  // namespace engine::sql
