/*
 * Carries out parsed SQL statements on shared tables. Open and Execute take the statement from a
 * small cache, get its table through the opener and hand both to the Run function for that kind of
 * statement. MatchingRows turns the WHERE clause into row positions; a select copies those rows
 * out, while an update or a delete gives the positions to ForEachPickedRow, which changes the rows
 * one at a time. Values are coerced to their column's type before they are compared or written.
 */
#include "engine/paradox/driver/local_sql_executor.h"

#include <algorithm>
#include <optional>

#include "engine/engine_error.h"
#include "engine/paradox/driver/paradox_cursor.h"
#include "engine/paradox/driver/rows_cursor.h"
#include "engine/paradox/driver/value_coercion.h"
#include "engine/paradox/localsql/local_sql_parser.h"
#include "platform/ansi_text.h"

namespace engine::paradox {

namespace {

constexpr size_t kParsedStatementsKept = 64;

// The index returned serves both for Fields() and for the rows read from the table, which follow
// the same order. Of two names equal but for case, the first wins.
int FieldIndex(const SharedTable& table, const std::string& column) {
  const auto& fields = table.Fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (platform::EqualsIgnoreAsciiCase(fields[i].name, column)) return static_cast<int>(i);
  }
  throw EngineError("Champ '" + column + "' non trouv\xE9 dans la table " + table.Name() + ".",
                    EngineErrorCode::FieldNotFound);
}

// The result refers into the statement or into `params`, so it lasts only as long as they do. A
// parameter missing from the list raises; one that is present is returned as it is, null included.
const Value& OperandValue(const SqlOperand& operand, const ParamList& params) {
  if (operand.kind == SqlOperand::Kind::Literal) return operand.literal;
  for (const Param& param : params) {
    if (platform::EqualsIgnoreAsciiCase(param.name, operand.parameterName)) return param.value;
  }
  throw EngineError("Le param\xE8tre '" + operand.parameterName + "' de la requ\xEAte n'a pas de valeur.");
}

// The rows a WHERE clause picks, as positions in table order.
std::vector<int64_t> MatchingRows(SharedTable& table, const std::vector<SqlColumnValue>& where,
                                  const ParamList& params) {
  // No condition picks the whole table: with three rows the list is 0, 1, 2.
  if (where.empty()) {
    std::vector<int64_t> all(static_cast<size_t>(table.RowCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int64_t>(i);
    return all;
  }
  std::vector<int> fields;
  std::vector<Value> key;
  bool satisfiable = true;
  for (const SqlColumnValue& condition : where) {
    const int field = FieldIndex(table, condition.column);
    const std::optional<Value> value =
        CoerceForComparison(OperandValue(condition.operand, params), table.Fields()[static_cast<size_t>(field)]);
    // Every condition is checked (unknown columns and unfit values raise)
    // before deciding that nothing can match.
    if (!value || value->IsNull()) satisfiable = false;
    if (value) {
      fields.push_back(field);
      key.push_back(*value);
    }
  }
  // A row must meet all the conditions, so a single one that nothing can meet empties the result
  // without a search.
  if (!satisfiable) return {};
  return table.FindRows(fields, key);
}

// Relies on the key fields being the first of the table: the row is read whole, then cut after
// them.
std::vector<Value> PrimaryKeyOf(const SharedTable& table, int64_t position) {
  std::vector<Value> row;
  table.ReadRow(position, row);
  row.resize(static_cast<size_t>(table.KeyFieldCount()));
  return row;
}

std::vector<int> KeyFieldIndexes(const SharedTable& table) {
  std::vector<int> fields(static_cast<size_t>(table.KeyFieldCount()));
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = static_cast<int>(i);
  return fields;
}

// Runs `change` on each picked row, found again before each change: in a
// keyed table a change may move the rows that follow.
template <typename Change>
int64_t ForEachPickedRow(SharedTable& table, const std::vector<int64_t>& positions, bool descending,
                         Change change) {
  // Without a key, rows are told apart by position alone, so removals go from the last to the
  // first. For rows 1 and 3, removing 1 first would turn row 3 into row 2, and the next removal
  // would take the wrong one.
  if (table.KeyFieldCount() == 0) {
    int64_t count = 0;
    if (descending) {
      for (auto it = positions.rbegin(); it != positions.rend(); ++it, ++count) change(*it);
    } else {
      for (int64_t position : positions) change(position), ++count;
    }
    return count;
  }
  // The keys are all read before the first change, while the positions still hold.
  std::vector<std::vector<Value>> keys;
  keys.reserve(positions.size());
  for (int64_t position : positions) keys.push_back(PrimaryKeyOf(table, position));
  const std::vector<int> keyFields = KeyFieldIndexes(table);
  int64_t count = 0;
  for (const auto& key : keys) {
    const std::vector<int64_t> found = table.FindRows(keyFields, key);
    // A key that an earlier change took away is passed over and not counted.
    if (found.empty()) continue;
    change(found.front());
    ++count;
  }
  return count;
}

std::unique_ptr<Cursor> RunSelect(const SqlStatement& s, const std::shared_ptr<SharedTable>& table,
                                  const ParamList& params, bool live) {
  using Projection = SqlStatement::Projection;
  if (s.projection == Projection::AllFields && s.where.empty()) {
    return std::make_unique<ParadoxCursor>(table, live);
  }
  std::vector<int> columns;
  std::vector<FieldDef> fields;
  // `columns` gives the table field behind each result column, in the order asked for; a column
  // named twice appears twice.
  if (s.projection == Projection::Columns) {
    for (const std::string& column : s.columns) {
      columns.push_back(FieldIndex(*table, column));
      fields.push_back(table->Fields()[static_cast<size_t>(columns.back())]);
    }
  } else if (s.projection == Projection::AllFields) {
    fields = table->Fields();
  }
  // Positions hold only until the table changes, so the rows are copied out at once, and later
  // writes do not show in the result.
  const std::vector<int64_t> positions = MatchingRows(*table, s.where, params);
  if (s.projection == Projection::Count) {
    FieldDef count{s.countLabel, FieldType::Long, 0};
    return std::make_unique<RowsCursor>(std::vector<FieldDef>{count},
                                        std::vector<std::vector<Value>>{{Value::Integer(
                                            static_cast<int64_t>(positions.size()))}});
  }
  std::vector<std::vector<Value>> rows;
  rows.reserve(positions.size());
  std::vector<Value> row;
  for (int64_t position : positions) {
    if (s.projection == Projection::AllFields) {
      table->ReadRow(position, row);
      rows.push_back(row);
      continue;
    }
    table->ReadFields(position, columns, row);  // memos not asked for stay unread
    std::vector<Value> picked;
    picked.reserve(columns.size());
    // `row` is indexed by table field, the result by the order asked for: columns {4, 1} give
    // row[4], then row[1].
    for (int column : columns) picked.push_back(row[static_cast<size_t>(column)]);
    rows.push_back(std::move(picked));
  }
  return std::make_unique<RowsCursor>(std::move(fields), std::move(rows));
}

int64_t RunInsert(const SqlStatement& s, SharedTable& table, const ParamList& params) {
  const auto& fields = table.Fields();
  std::vector<int> targets;
  if (s.columns.empty()) {
    // Fewer values than fields are accepted: they fill the first fields, and the rest keep the
    // default Value that `row` starts with.
    if (s.values.size() > fields.size()) {
      throw EngineError("L'insertion dans " + table.Name() + " donne plus de valeurs que la table n'a de champs.");
    }
    for (size_t i = 0; i < s.values.size(); ++i) targets.push_back(static_cast<int>(i));
  } else {
    for (const std::string& column : s.columns) {
      const int field = FieldIndex(table, column);
      if (std::find(targets.begin(), targets.end(), field) != targets.end()) {
        throw EngineError("Le champ " + column + " est nomm\xE9 deux fois dans l'insertion dans " + table.Name() + ".");
      }
      targets.push_back(field);
    }
  }
  std::vector<Value> row(fields.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    const auto field = static_cast<size_t>(targets[i]);
    row[field] = CoerceForWriting(OperandValue(s.values[i], params), fields[field]);
  }
  table.Insert(row);
  return 1;
}

int64_t RunUpdate(const SqlStatement& s, SharedTable& table, const ParamList& params) {
  // Values are found and coerced before any row is picked, so an unknown column or an unfit value
  // raises with no row changed.
  std::vector<std::pair<size_t, Value>> assignments;
  for (const SqlColumnValue& assignment : s.assignments) {
    const auto field = static_cast<size_t>(FieldIndex(table, assignment.column));
    assignments.emplace_back(field, CoerceForWriting(OperandValue(assignment.operand, params), table.Fields()[field]));
  }
  const std::vector<int64_t> positions = MatchingRows(table, s.where, params);
  std::vector<Value> row;
  return ForEachPickedRow(table, positions, false, [&](int64_t position) {
    // The row is read afresh so that fields not assigned keep their stored values. Assignments
    // apply in order: for a field set twice, the last one wins.
    table.ReadRow(position, row);
    for (const auto& [field, value] : assignments) row[field] = value;
    table.Update(position, row);
  });
}

int64_t RunDelete(const SqlStatement& s, SharedTable& table, const ParamList& params) {
  if (s.where.empty()) {
    // Counted first, since Empty leaves nothing to count.
    const int64_t count = table.RowCount();
    table.Empty();
    return count;
  }
  const std::vector<int64_t> positions = MatchingRows(table, s.where, params);
  return ForEachPickedRow(table, positions, true, [&](int64_t position) { table.Remove(position); });
}

}  // namespace

const SqlStatement& LocalSqlExecutor::Parsed(const std::string& sql) {
  auto found = parsed_.find(sql);
  if (found != parsed_.end()) return found->second;
  // Parsed before the cache is touched, so a text that fails to parse leaves it as it was. With 64
  // statements kept, the next new one clears them all, and with them the references given out
  // earlier: a caller must not use one after another call to Parsed.
  SqlStatement statement = ParseLocalSql(sql);
  if (parsed_.size() >= kParsedStatementsKept) parsed_.clear();
  return parsed_.emplace(sql, std::move(statement)).first->second;
}

std::unique_ptr<Cursor> LocalSqlExecutor::Open(const std::string& sql, const ParamList& params, bool live) {
  const SqlStatement& statement = Parsed(sql);
  // Checked before the opener is called, so a refused statement opens no table.
  if (statement.kind != SqlStatement::Kind::Select) {
    throw EngineError("Cette instruction ne renvoie pas d'enregistrements : " + sql);
  }
  return RunSelect(statement, opener_(statement.table), params, live);
}

int64_t LocalSqlExecutor::Execute(const std::string& sql, const ParamList& params) {
  const SqlStatement& statement = Parsed(sql);
  const std::shared_ptr<SharedTable> table = opener_(statement.table);
  switch (statement.kind) {
    // The select still runs, so that its errors are raised, but its cursor is dropped.
    case SqlStatement::Kind::Select: RunSelect(statement, table, params, false); return 0;
    case SqlStatement::Kind::Insert: return RunInsert(statement, *table, params);
    case SqlStatement::Kind::Update: return RunUpdate(statement, *table, params);
    case SqlStatement::Kind::Delete: return RunDelete(statement, *table, params);
  }
  return 0;
}

}  // namespace engine::paradox
