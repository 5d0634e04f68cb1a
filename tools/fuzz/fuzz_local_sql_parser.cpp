// Feeds arbitrary text to the local SQL parser: it either reads a statement
// or raises EngineError (Unsupported) quoting the text, and never reads out
// of bounds. A statement it reads, written out again as SQL, reads as the
// same statement.
//
//   build-fuzz/tools/fuzz/fuzz_local_sql_parser -max_total_time=60 CORPUS_DIR
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_error.h"
#include "engine/paradox/localsql/local_sql_parser.h"

namespace {

using engine::paradox::SqlColumnValue;
using engine::paradox::SqlOperand;
using engine::paradox::SqlStatement;

// Calls abort instead of assert, so the check also holds in builds with NDEBUG; libFuzzer reports
// the abort as a crash and keeps the input.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Writes an operand in a form the parser must read back as the same kind and value. Quotes inside
// a text are doubled: O'Neil becomes 'O''Neil'.
std::string OperandText(const SqlOperand& operand) {
  if (operand.kind == SqlOperand::Kind::Parameter) return ":" + operand.parameterName;
  const engine::Value& value = operand.literal;
  switch (value.kind()) {
    case engine::Value::Kind::Null:
      return "NULL";
    case engine::Value::Kind::Integer:
      return std::to_string(value.integer());
    case engine::Value::Kind::Text: {
      std::string text = "'";
      for (char c : value.text()) text += c == '\'' ? std::string("''") : std::string(1, c);
      return text + "'";
    }
    default:
      std::abort();  // the parser makes no other literal
  }
}

// The separator is left out while the result is still empty, so the items a and b give "a, b". An
// empty item at the head would therefore vanish without leaving a comma.
std::string ListText(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// The same pairs serve two clauses: the separator is a comma for SET and AND for WHERE.
std::string PairsText(const std::vector<SqlColumnValue>& pairs, std::string_view separator) {
  std::vector<std::string> items;
  for (const SqlColumnValue& pair : pairs) items.push_back(pair.column + " = " + OperandText(pair.operand));
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : std::string(separator)) + item;
  return text;
}

// A statement without conditions gets no WHERE at all, since the keyword alone would not read back
// as the same statement.
std::string WhereText(const SqlStatement& s) {
  return s.where.empty() ? "" : " WHERE " + PairsText(s.where, " AND ");
}

// Names are written bare, just as the parser returned them, so each must be readable again in its
// place.
std::string StatementText(const SqlStatement& s) {
  switch (s.kind) {
    case SqlStatement::Kind::Select: {
      // For a count, the label itself is written as the projection, so it has to parse as a count
      // and yield the same label again.
      const std::string what = s.projection == SqlStatement::Projection::AllFields ? "*"
                               : s.projection == SqlStatement::Projection::Count  ? s.countLabel
                                                                                  : ListText(s.columns);
      return "SELECT " + what + " FROM " + s.table + WhereText(s);
    }
    case SqlStatement::Kind::Insert: {
      std::vector<std::string> values;
      for (const SqlOperand& operand : s.values) values.push_back(OperandText(operand));
      // An empty column list means the INSERT named no columns; the parentheses are then dropped
      // too.
      const std::string columns = s.columns.empty() ? "" : " (" + ListText(s.columns) + ")";
      return "INSERT INTO " + s.table + columns + " VALUES (" + ListText(values) + ")";
    }
    case SqlStatement::Kind::Update:
      return "UPDATE " + s.table + " SET " + PairsText(s.assignments, ", ") + WhereText(s);
    case SqlStatement::Kind::Delete:
      return "DELETE FROM " + s.table + WhereText(s);
  }
  // Reached only if kind holds none of the four values. The switch has no default, so compilers
  // can warn when a new kind is not handled.
  std::abort();
}

// Both the name and the literal are compared whatever the kind, so the member an operand does not
// use must match as well.
bool SameOperand(const SqlOperand& a, const SqlOperand& b) {
  return a.kind == b.kind && a.parameterName == b.parameterName && a.literal == b.literal;
}

// Order counts: a = 1 AND b = 2 is not the same as b = 2 AND a = 1. Comparing the sizes first
// keeps the index within both lists.
bool SamePairs(const std::vector<SqlColumnValue>& a, const std::vector<SqlColumnValue>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].column != b[i].column || !SameOperand(a[i].operand, b[i].operand)) return false;
  }
  return true;
}

// A new member of SqlStatement has to be added here and to StatementText, or its loss between the
// two readings would go unnoticed.
bool SameStatement(const SqlStatement& a, const SqlStatement& b) {
  if (a.values.size() != b.values.size()) return false;
  for (size_t i = 0; i < a.values.size(); ++i) {
    if (!SameOperand(a.values[i], b.values[i])) return false;
  }
  return a.kind == b.kind && a.table == b.table && a.projection == b.projection &&
         a.countLabel == b.countLabel && a.columns == b.columns && SamePairs(a.assignments, b.assignments) &&
         SamePairs(a.where, b.where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built with an explicit length, so zero bytes in the input reach the parser instead of ending
  // the text.
  const std::string sql(reinterpret_cast<const char*>(data), size);
  SqlStatement statement;
  try {
    statement = engine::paradox::ParseLocalSql(sql);
  } catch (const engine::EngineError& error) {
    // Refusing the text is a valid outcome, but only with this code. An exception of another type
    // is not caught and ends the run as a failure.
    Check(error.code() == engine::EngineErrorCode::Unsupported);
    // The message quotes the statement (as far as a C string can hold it).
    Check(std::string(error.what()).find(sql.substr(0, sql.find('\0'))) != std::string::npos);
    return 0;
  }
  // StatementText puts the table name straight after its keyword, so an empty one would give a
  // broken statement.
  Check(!statement.table.empty());
  SqlStatement again;
  try {
    // Here a refusal is a failure, since the text comes from a statement the parser has already
    // accepted.
    again = engine::paradox::ParseLocalSql(StatementText(statement));
  } catch (const engine::EngineError&) {
    std::abort();
  }
  // The parsed statements are compared, not their texts, because spacing in the input may differ
  // from what StatementText writes.
  Check(SameStatement(statement, again));
  return 0;
}
