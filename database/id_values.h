// The identifier counters of the destination base: one row of ID_VALUES
// (KEY_NAME, LAST_VALUE) per table, holding the last identifier used.
//
// UpdateIDValues works through the run's query Query1, LireIDValues through
// QryIDValues; both replace the query's statement when they run one.
//
// The run holds its base alone: the counters are read once, at the first
// call, and then known in memory, each change still written to the base as
// it is made. Where the names of the table could compare otherwise on
// another server (two names alike but for case, a name asked in another
// case than the table's, blanks at an end, a value that is no number),
// every call reads the table as it did.
#pragma once

#include <cstdint>
#include <map>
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
  struct Counter {
    std::string name;  // as the table holds it
    int64_t value = 0;
  };
  // Whether the counters known in memory answer for `name` (read at the
  // first call).
  bool Known(const std::string& name);
  void ReadCounters();
  void InsertCounter(const std::string& name, int64_t value);
  // WriteCounter's update; false when it was refused (and told).
  bool TryWriteCounter(const std::string& name, int64_t value);

  engine::Query& query1_;
  engine::Query& qryIDValues_;
  DatabaseNotifier& notifier_;
  bool read_ = false;
  bool knownInMemory_ = false;
  std::map<std::string, Counter> counters_;  // by name in upper case
};

}  // namespace database
