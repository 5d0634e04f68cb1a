// The identifier counters of the destination base: one row of ID_VALUES
// (KEY_NAME, LAST_VALUE) per table, holding the last identifier used.
//
// UpdateIDValues works through the run's query Query1, LireIDValues through
// QryIDValues; both replace the query's statement at each call.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Query;
}

namespace database {

class DatabaseNotifier;

class IdValues {
 public:
  IdValues(engine::Query& query1, engine::Query& qryIDValues, DatabaseNotifier& notifier)
      : query1_(query1), qryIDValues_(qryIDValues), notifier_(notifier) {}

  // Sets counter `name` to `value` when it is lower or when `reset` is true;
  // creates it with `value` when no KEY_NAME equals `name` (letters a to z
  // compared without regard to case). A refused update shows
  // "La requête <statement>\n avec les paramètres key_name=<name> et
  // last_value=<value> a échoué." as a warning and goes on; every other
  // engine failure is raised.
  void UpdateIDValues(const std::string& name, int64_t value, bool reset);

  // The counter's value; when there is not exactly one row for `name`,
  // inserts (name, 0) and returns 0.
  int64_t LireIDValues(const std::string& name);

  // What UpdateIDValues does for a counter known to exist and to be below
  // `value` (the caller raised it last): one statement instead of three.
  void WriteCounter(const std::string& name, int64_t value);

 private:
  engine::Query& query1_;
  engine::Query& qryIDValues_;
  DatabaseNotifier& notifier_;
};

}  // namespace database
