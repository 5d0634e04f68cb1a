/*
 * Keeps the identifier counters in step between the table ID_VALUES and a map in memory. Each
 * public read or raise first asks Known, which loads the table once and tells whether the map may
 * answer; otherwise the same work is done by queries on the table. Changes go to the base first
 * and to the map only after the statement succeeded. Once the map is given up it is not used
 * again, since ReadCounters runs only at the first call.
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
  // The comparison is made here and not in a WHERE clause, so its result does not depend on how
  // the engine compares letter case.
  const std::string wanted = platform::UpperAscii(name);
  for (query.First(); !query.Eof(); query.Next()) {
    if (platform::UpperAscii(query.FieldByName("KEY_NAME").AsString()) == wanted) return true;
  }
  return false;
}

std::string FailedUpdateMessage(const engine::Query& query, const std::string& name,
                                int64_t value) {
  return platform::Ansi("La requête ") + query.SqlTextWithPlaceholders() + "\n" +
         platform::Ansi(" avec les paramètres key_name=") + name + " et last_value=" +
         platform::IntegerToText(value) + platform::Ansi(" a échoué.");
}

}  // namespace

bool IdValues::Known(const std::string& name) {
  if (!read_) ReadCounters();
  if (!knownInMemory_) return false;
  const auto found = counters_.find(platform::UpperAscii(name));
  // A name asked in another case than the table's ends the use of the map for good: with
  // "PATIENTS" stored, asking for "Patients" sends this call and all later ones to the table.
  if (found != counters_.end() && found->second.name != name) knownInMemory_ = false;
  return knownInMemory_;
}

void IdValues::ReadCounters() {
  read_ = true;
  knownInMemory_ = true;
  query1_.Close();
  query1_.SetSql("SELECT * FROM ID_VALUES");
  query1_.Open();
  try {
    for (query1_.First(); !query1_.Eof() && knownInMemory_; query1_.Next()) {
      Counter counter{query1_.FieldByName("KEY_NAME").AsString(), query1_.FieldByName("LAST_VALUE").AsInteger()};
      const bool blankAtAnEnd = !counter.name.empty() && (counter.name.front() == ' ' || counter.name.back() == ' ');
      // The order matters: emplace runs only for an acceptable name, and its failure reveals two
      // names alike but for case, such as "Images" and "IMAGES".
      if (counter.name.empty() || blankAtAnEnd ||
          !counters_.emplace(platform::UpperAscii(counter.name), counter).second) {
        knownInMemory_ = false;
      }
    }
  } catch (const platform::Error&) {
    // A value that is no number: told when the call that reads it comes.
    knownInMemory_ = false;
  }
  // The loop may have stopped halfway, so a partial map is dropped.
  if (!knownInMemory_) counters_.clear();
  query1_.Close();
}

void IdValues::InsertCounter(const std::string& name, int64_t value) {
  query1_.Close();
  query1_.SetSql("INSERT INTO ID_VALUES (KEY_NAME, LAST_VALUE) VALUES (:key_name, :last_value)");
  query1_.ParamByName("last_value") = engine::Value::Integer(value);
  query1_.ParamByName("key_name") = engine::Value::Text(name);
  query1_.ExecSql();
  if (knownInMemory_) counters_[platform::UpperAscii(name)] = Counter{name, value};
}

void IdValues::UpdateIDValues(const std::string& name, int64_t value, bool reset) {
  if (Known(name)) {
    const auto found = counters_.find(platform::UpperAscii(name));
    if (found == counters_.end()) {
      // A complete map without the name proves that the table has no such row, so no query is
      // needed before the insert.
      InsertCounter(name, value);
    } else if (found->second.value < value || reset) {
      // With 40 stored, 41 is written, 40 is not, and 7 only when reset is true.
      WriteCounter(name, value);
    }
    return;
  }
  if (!CounterExists(query1_, name)) {
    InsertCounter(name, value);
    return;
  }

  query1_.Close();
  query1_.SetSql("SELECT LAST_VALUE FROM ID_VALUES WHERE KEY_NAME = :key_name");
  query1_.ParamByName("key_name") = engine::Value::Text(name);
  query1_.Open();
  query1_.First();
  // No row under this spelling counts as 0, so a value of 0 without reset writes nothing.
  const int64_t lastValue = query1_.Eof() ? 0 : query1_.FieldByName("LAST_VALUE").AsInteger();
  if (lastValue >= value && !reset) return;
  WriteCounter(name, value);
}

void IdValues::WriteCounter(const std::string& name, int64_t value) {
  // After a refused update the map keeps the old value, so the next UpdateIDValues with that value
  // tries again.
  if (!TryWriteCounter(name, value) || !knownInMemory_) return;
  const auto found = counters_.find(platform::UpperAscii(name));
  if (found != counters_.end() && found->second.name == name) found->second.value = value;
}

bool IdValues::TryWriteCounter(const std::string& name, int64_t value) {
  query1_.Close();
  query1_.SetSql("UPDATE ID_VALUES SET LAST_VALUE = :last_value WHERE KEY_NAME = :key_name");
  query1_.ParamByName("last_value") = engine::Value::Integer(value);
  query1_.ParamByName("key_name") = engine::Value::Text(name);
  try {
    // Only the execution is guarded; the message is built while query1_ still holds the refused
    // statement.
    query1_.ExecSql();
  } catch (const platform::Error&) {
    notifier_.ShowWarning(FailedUpdateMessage(query1_, name, value));
    return false;
  }
  return true;
}

int64_t IdValues::LireIDValues(const std::string& name) {
  if (Known(name)) {
    const auto found = counters_.find(platform::UpperAscii(name));
    if (found != counters_.end()) return found->second.value;
  } else {
    qryIDValues_.Close();
    qryIDValues_.SetSql("SELECT LAST_VALUE FROM ID_VALUES WHERE KEY_NAME=:chaine");
    qryIDValues_.ParamByName("chaine") = engine::Value::Text(name);
    qryIDValues_.Open();
    qryIDValues_.First();
    if (!qryIDValues_.Eof()) {
      const int64_t lastValue = qryIDValues_.FieldByName("LAST_VALUE").AsInteger();
      // Stepping past the first row tells one row from several: only when the end is reached at
      // once is the value returned, otherwise control falls through to the insert.
      qryIDValues_.Next();
      if (qryIDValues_.Eof()) return lastValue;
    }
  }
  qryIDValues_.Close();
  // Without a column list the values go by position, so the table must hold KEY_NAME first and
  // LAST_VALUE second.
  qryIDValues_.SetSql("INSERT INTO ID_VALUES values (:chaine, 0)");
  qryIDValues_.ParamByName("chaine") = engine::Value::Text(name);
  qryIDValues_.ExecSql();
  if (knownInMemory_) counters_[platform::UpperAscii(name)] = Counter{name, 0};
  return 0;
}

}  // namespace database
