/*
 * Keeps the last identifier used per table in ID_VALUES, through two queries owned by the caller.
 * UpdateIDValues looks for the counter, then inserts it, leaves it or hands over to WriteCounter;
 * LireIDValues reads a counter and creates it when needed. Each step closes its query and replaces
 * the statement, so a result still open on that query is lost.
 */
#include "database/id_values.h"

#include "database/database_notifier.h"
#include "engine/query.h"
#include "engine/value.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace database {

namespace {

// Whether some KEY_NAME equals `name`, the letters a to z compared without
// regard to case. The walk stops at the first match.
bool CounterExists(engine::Query& query, const std::string& name) {
  query.Close();
  query.SetSql("SELECT * FROM ID_VALUES");
  query.Open();
  const std::string wanted = platform::UpperAscii(name);
  // Names are compared here and not in the SQL, so that case can be ignored; the cost is a walk
  // through the table.
  for (query.First(); !query.Eof(); query.Next()) {
    if (platform::UpperAscii(query.FieldByName("KEY_NAME").AsString()) == wanted) return true;
  }
  return false;
}

// The statement is shown with its placeholders, so the two values are added after it.
std::string FailedUpdateMessage(const engine::Query& query, const std::string& name,
                                int64_t value) {
  return platform::Ansi("La requête ") + query.SqlTextWithPlaceholders() + "\n" +
         platform::Ansi(" avec les paramètres key_name=") + name + " et last_value=" +
         platform::IntegerToText(value) + platform::Ansi(" a échoué.");
}

}  // namespace

void IdValues::UpdateIDValues(const std::string& name, int64_t value, bool reset) {
  if (!CounterExists(query1_, name)) {
    query1_.Close();
    query1_.SetSql("INSERT INTO ID_VALUES (KEY_NAME, LAST_VALUE) VALUES (:key_name, :last_value)");
    query1_.ParamByName("last_value") = engine::Value::Integer(value);
    query1_.ParamByName("key_name") = engine::Value::Text(name);
    query1_.ExecSql();
    return;
  }

  query1_.Close();
  query1_.SetSql("SELECT LAST_VALUE FROM ID_VALUES WHERE KEY_NAME = :key_name");
  query1_.ParamByName("key_name") = engine::Value::Text(name);
  query1_.Open();
  query1_.First();
  const int64_t lastValue = query1_.Eof() ? 0 : query1_.FieldByName("LAST_VALUE").AsInteger();
  // With 120 stored, a value of 95 is ignored unless `reset` is true, which lowers the counter to
  // 95. An equal value is not written again.
  if (lastValue >= value && !reset) return;
  WriteCounter(name, value);
}

void IdValues::WriteCounter(const std::string& name, int64_t value) {
  query1_.Close();
  query1_.SetSql("UPDATE ID_VALUES SET LAST_VALUE = :last_value WHERE KEY_NAME = :key_name");
  query1_.ParamByName("last_value") = engine::Value::Integer(value);
  query1_.ParamByName("key_name") = engine::Value::Text(name);
  try {
    // Only this update turns an engine error into a warning; failures of the reads and inserts
    // reach the caller.
    query1_.ExecSql();
  } catch (const platform::Error&) {
    notifier_.ShowWarning(FailedUpdateMessage(query1_, name, value));
  }
}

int64_t IdValues::LireIDValues(const std::string& name) {
  qryIDValues_.Close();
  qryIDValues_.SetSql("SELECT LAST_VALUE FROM ID_VALUES WHERE KEY_NAME=:chaine");
  qryIDValues_.ParamByName("chaine") = engine::Value::Text(name);
  qryIDValues_.Open();
  qryIDValues_.First();
  if (!qryIDValues_.Eof()) {
    const int64_t lastValue = qryIDValues_.FieldByName("LAST_VALUE").AsInteger();
    // Stepping past the first row shows whether it is the only one. The value is read beforehand,
    // while the query still stands on that row.
    qryIDValues_.Next();
    if (qryIDValues_.Eof()) return lastValue;
  }
  qryIDValues_.Close();
  qryIDValues_.SetSql("INSERT INTO ID_VALUES values (:chaine, 0)");
  qryIDValues_.ParamByName("chaine") = engine::Value::Text(name);
  qryIDValues_.ExecSql();
  return 0;
}

}  // namespace database
