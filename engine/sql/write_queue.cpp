/*
 * Keeps single-row inserts and updates back, answers each at once with the number of rows it
 * changes, and later writes them as statements of many rows. A statement passes from TryTake or
 * TryTakeRow through Take and Resolve to TakeInsert or TakeUpdate, which rely on a count of the
 * table's rows per set of columns. When facts or counts are missing, the call gives back a read;
 * its result goes in through Describe or Count, and the statement is then tried again. Kept rows
 * wait in `pending_`, SendOne turns them into groups in `ready_`, and TakeReady hands those over
 * in the order they must run. A statement run outside the queue has to be told to RanAtOnce, or
 * the counts no longer match the table.
 */
#include "engine/sql/write_queue.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "engine/sql/sql_dialect.h"
#include "platform/ansi_text.h"

namespace engine::sql {
namespace {

// Rows per statement; the values per statement are the table's
// (QueueableTable::valuesPerStatement: servers cap the parameters of one
// statement, SQLite at 32766, PostgreSQL at 65535, SQL Server at 2,100 a
// request). A statement prepared through QtSql has each '?' named, and the
// server may look each name up among those before it (SQLite did, before
// it prepared the queue's statements itself: see GroupedWriter): the cost
// of preparing can grow with the square of the values, so that statements
// of a thousand values cost less to prepare than the few more statements
// they make cost to run.
constexpr size_t kRowsPerStatement = 500;
// Statement texts whose shape is kept.
constexpr size_t kParsedTexts = 256;

// An optional sign and at least one digit, 19 characters at most with the sign. An empty text and
// a sign alone are refused, as both have a size equal to `start`.
bool IsDigits(const QString& text) {
  qsizetype start = (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
  if (text.size() == start || text.size() > 19) return false;
  for (qsizetype i = start; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
  }
  return true;
}

// The integer a value bound to an integer column stands for; none when the
// server might read it otherwise.
std::optional<int64_t> IntegerOf(const QVariant& v, bool textAllowed) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: return v.toLongLong();
    case QMetaType::QString: {
      if (!textAllowed || !IsDigits(v.toString())) return std::nullopt;
      bool ok = false;
      const qlonglong n = v.toString().toLongLong(&ok);
      // 9999999999999999999 has 19 digits and so passes IsDigits, but is above the largest 64-bit
      // integer.
      if (!ok) return std::nullopt;
      return n;
    }
    default: return std::nullopt;
  }
}

// The day a value stands for: a date, a date and time at exactly midnight, or a text such as
// 2024-03-05. A time of day other than midnight gives none, since cutting it off would make two
// different values look equal.
std::optional<QDate> DateOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return v.toDate().isValid() ? std::optional(v.toDate()) : std::nullopt;
  // A day bound as that day at midnight (SQL Server).
  if (v.typeId() == QMetaType::QDateTime) {
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid() || dt.time() != QTime(0, 0) || dt.date().year() < 1) return std::nullopt;
    return dt.date();
  }
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const QString text = v.toString();
  if (text.size() != 10) return std::nullopt;
  const QDate date = QDate::fromString(text, Qt::ISODate);
  if (!date.isValid() || date.year() < 1) return std::nullopt;
  return date;
}

std::optional<QDateTime> DateTimeOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QDateTime) {
    return v.toDateTime().isValid() ? std::optional(v.toDateTime()) : std::nullopt;
  }
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const QString text = v.toString();
  if (text.size() != 19 && text.size() != 23) return std::nullopt;
  const auto date = DateOf(QVariant(text.left(10)));
  if (!date || text[10] != u' ') return std::nullopt;
  const QTime time = QTime::fromString(text.mid(11), text.size() == 19 ? u"HH:mm:ss" : u"HH:mm:ss.zzz");
  if (!time.isValid()) return std::nullopt;
  // In UTC each time of day exists; in local time, one inside the hour skipped for daylight saving
  // would not come out as written.
  return QDateTime(*date, time, Qt::UTC);
}

// The milliseconds are written even when zero, so that 08:00:00 and 08:00:00.000 give the same key
// text.
QString TimestampText(const QDateTime& dt) {
  return dt.date().toString(Qt::ISODate) + u' ' + dt.time().toString(u"HH:mm:ss.zzz");
}

// Whether the column takes the value, decided before the row is kept: by the time its group runs,
// the caller has long had its answer. A null depends on `notNull` alone; with `checksValues` off,
// any other value fits.
bool FitsColumn(const QueueableColumn& c, const QVariant& v, bool checksValues) {
  if (v.isNull()) return !c.notNull;
  if (!checksValues) return true;
  switch (c.type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: {
      const auto n = IntegerOf(v, true);
      // With bounds of -32768 and 32767, 40000 does not fit, and neither does a text that is no
      // plain integer.
      return n && *n >= c.minInteger && *n <= c.maxInteger;
    }
    case FieldType::Number:
      if (v.typeId() == QMetaType::Double) return std::isfinite(v.toDouble());
      // Only numbers bound as numbers: a text in a number column is left to the server, which
      // would have to read it.
      return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
    case FieldType::Alpha:
    case FieldType::Memo: {
      if (v.typeId() != QMetaType::QString) return false;
      const QString text = v.toString();
      // PostgreSQL stores no NUL character in a text, so one such row would have its whole group
      // refused.
      if (text.contains(QChar(u'\0'))) return false;
      // The length is counted in UTF-16 units, a character outside the basic plane being two; a
      // size of zero or less sets no limit.
      return c.size <= 0 || text.size() <= c.size;
    }
    case FieldType::Date:
      // The server keeps the day of a date and time.
      if (v.typeId() == QMetaType::QDateTime) return DateTimeOf(v).has_value();
      return DateOf(v).has_value();
    case FieldType::Timestamp: return DateTimeOf(v).has_value();
    case FieldType::Logical: return v.typeId() == QMetaType::Bool;
    default: return false;
  }
}

// A text as the server compares it, as a key part; none when the queue
// cannot tell which texts the server holds equal to it.
std::optional<std::string> ComparedText(ValueComparison comparison, const QString& text) {
  if (comparison == ValueComparison::AsBound) return text.toStdString();
  if (comparison != ValueComparison::PlainText && comparison != ValueComparison::PlainTextIgnoringCase) {
    return std::nullopt;
  }
  // Only ASCII letters, digits and the underscore: for accents, spaces or punctuation, the
  // server's collation may hold different texts equal. When case is ignored, ab_1 and AB_1 both
  // become AB_1, while "a b" and the empty text give none.
  const bool plain = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  });
  if (!plain) return std::nullopt;
  return (comparison == ValueComparison::PlainTextIgnoringCase ? text.toUpper() : text).toStdString();
}

// One key value as text that compares as the server compares it; none
// when the queue cannot be sure of that.
std::optional<std::string> KeyPart(const QueueableColumn& c, const QVariant& v, bool textAllowed) {
  if (v.isNull()) return std::nullopt;
  if (IsIntegerType(c.type)) {
    const auto n = IntegerOf(v, textAllowed);
    if (!n) return std::nullopt;
    // Written again from the number, so that a bound text 007 and a stored 7 give the same part.
    return std::to_string(*n);
  }
  if (c.type == FieldType::Alpha || c.type == FieldType::Memo) {
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return ComparedText(c.comparison, v.toString());
  }
  if (c.type == FieldType::Date) {
    const auto d = DateOf(v);
    if (!d) return std::nullopt;
    return d->toString(Qt::ISODate).toStdString();
  }
  if (c.type == FieldType::Timestamp) {
    const auto dt = DateTimeOf(v);
    // A column compared in whole seconds would not hold the fraction as bound, so the stored value
    // cannot be told from it.
    if (!dt || (c.comparison == ValueComparison::WholeSeconds && dt->time().msec() != 0)) return std::nullopt;
    return TimestampText(*dt).toStdString();
  }
  // Number and Logical columns, among others, have no sure text form here: a set holding one is
  // never counted when values are checked.
  return std::nullopt;
}

// The same for a key value read back from the table.
std::optional<std::string> KeyPart(const QueueableColumn& c, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Integer:
      if (!IsIntegerType(c.type)) return std::nullopt;
      return std::to_string(v.integer());
    // Text is not allowed to stand for an integer here: a text read back from an integer column
    // gives none, and Count then fails.
    case Value::Kind::Text: return KeyPart(c, QVariant(platform::AnsiToQString(v.text())), false);
    case Value::Kind::Date: return KeyPart(c, QVariant(v.date()), false);
    case Value::Kind::DateTime: return KeyPart(c, QVariant(v.dateTime()), false);
    default: return std::nullopt;
  }
}

// A shape's key among the statements' texts: no text starts with a
// control character.
std::string ShapeKey(const WriteStatement& shape) {
  std::string key(1, shape.kind == WriteStatement::Kind::Insert ? '\x01' : '\x02');
  key += shape.table;
  // The zero byte before each name keeps AB, C apart from A, BC, and the \x01 after the loop keeps
  // set columns apart from condition columns.
  for (const std::string& column : shape.columns) key += '\0' + column;
  key += '\x01';
  for (const std::string& column : shape.conditionColumns) key += '\0' + column;
  return key;
}

// Compares a column name as written in a statement with the one the server reports. In double
// quotes it must match exactly; in brackets or bare, ASCII case is ignored.
bool SameName(const std::string& written, const std::string& reported) {
  if (written.size() >= 2 && written.front() == '"') return written.substr(1, written.size() - 2) == reported;
  // [name]: as the server's catalog compares a plain name.
  if (written.size() >= 2 && written.front() == '[') {
    return platform::EqualsIgnoreAsciiCase(written.substr(1, written.size() - 2), reported);
  }
  return platform::EqualsIgnoreAsciiCase(written, reported);
}

}  // namespace

// The variable turns the queue off by being set, whatever its value: nothing is then kept, and
// RanAtOnce has nothing to correct.
WriteQueue::WriteQueue(const SqlDialect& dialect)
    : dialect_(dialect), enabled_(std::getenv("QNIMPORT_ROW_AT_A_TIME") == nullptr) {}

// Null means the table has not been described yet, and `needed_` then asks for its facts. A table
// described without facts does have a state, so it is not asked about again.
WriteQueue::TableState* WriteQueue::StateOf(const std::string& table) {
  auto named = stateByName_.find(table);
  if (named != stateByName_.end()) return named->second;
  needed_ = Read{Read::Kind::Facts, table, {}, ""};
  return nullptr;
}

// Stores the facts of a table, or their absence, which makes the queue refuse its writes from then
// on. `stateByName_` and the parsed texts point into `tables_`, so whatever clears `tables_` must
// reset them too.
void WriteQueue::Describe(const std::string& table, std::optional<QueueableTable> facts) {
  TableState state;
  state.table = std::move(facts);
  // Two names of one table share what the queue knows of its rows.
  const std::string identity =
      state.table && !state.table->object.empty() ? "object " + state.table->object : "name " + table;
  // With the state shared, an insert under one name is counted for an update under the other.
  if (auto found = tables_.find(identity); found != tables_.end()) {
    stateByName_[table] = &found->second;
    return;
  }
  if (state.table) {
    std::vector<int> key = state.table->key;
    std::sort(key.begin(), key.end());
    // The key's set goes in first: TakeInsert and RefreshStatistics take `counts[0]` to be the
    // key. Its columns are sorted, as CountsFor compares sorted lists.
    state.counts.push_back(ColumnCounts{std::move(key), false, {}});
    // A NULL bound for each column's type, copied by TakeInsert as the starting point of each row.
    for (const QueueableColumn& c : state.table->columns) state.nullRow.push_back(dialect_.Bind(Value(), c.type));
  }
  stateByName_[table] = &tables_.emplace(identity, std::move(state)).first->second;
}

// Finds the counts of a set of columns, or adds them as not yet known. As the columns are sorted,
// conditions on A, B and on B, A share one set.
WriteQueue::ColumnCounts& WriteQueue::CountsFor(TableState& state, std::vector<int> columns) {
  std::sort(columns.begin(), columns.end());
  for (ColumnCounts& counts : state.counts) {
    if (counts.columns == columns) return counts;
  }
  state.counts.push_back(ColumnCounts{std::move(columns), false, {}});
  return state.counts.back();
}

// True when the set is counted. Otherwise it asks for a read of these columns over the whole
// table, and the caller must give up on the statement until Count has had the rows.
bool WriteQueue::Known(const std::string& table, TableState& state, ColumnCounts& counts) {
  if (counts.known) return true;
  const QueueableTable& facts = *state.table;
  std::string select;
  for (int c : counts.columns) {
    const std::string name = dialect_.Quote(facts.columns[c].name);
    // SQLite compares a date as the text it holds: read it as such.
    select += (select.empty() ? "" : ", ") + (facts.checksValues ? name : "CAST(" + name + " AS TEXT)");
  }
  needed_ = Read{Read::Kind::Rows, table, counts.columns, "SELECT " + select + " FROM " + table};
  return false;
}

// Turns the rows of a read into a number of rows per tuple of values. False when a value has no
// sure key text: the set then stays unknown, and statements that need it are not taken.
bool WriteQueue::Count(const Read& read, const std::vector<std::vector<Value>>& rows) {
  const auto found = stateByName_.find(read.table);
  // The tables were forgotten meanwhile: the next write asks again.
  if (found == stateByName_.end() || !found->second->table) return true;
  const QueueableTable& facts = *found->second->table;
  ColumnCounts& counts = CountsFor(*found->second, read.columns);
  counts.rows.clear();
  for (const auto& row : rows) {
    std::string tuple;
    bool null = false;
    for (size_t i = 0; i < counts.columns.size(); ++i) {
      const QueueableColumn& column = facts.columns[counts.columns[i]];
      if (row[i].IsNull()) null = true;
      // A row with a NULL in the set is not counted, since an equality condition matches no NULL.
      if (null) break;
      const auto part = facts.checksValues ? KeyPart(column, row[i])
                                           : std::optional(row[i].kind() == Value::Kind::Integer
                                                               ? std::to_string(row[i].integer())
                                                               : platform::AnsiToQString(row[i].text())
                                                                     .toStdString());
      if (!part) return false;
      // The zero byte ends each part, so that ab, c and a, bc stay different. TupleOf must build
      // its tuples in just this way, or lookups would miss.
      tuple += *part + '\0';
    }
    if (!null) ++counts.rows[tuple];
  }
  counts.known = true;
  return true;
}

// Gives the columns' places in the table, in the order of `names`. There is no answer for an
// unknown name, for one that matches two columns, or for a column named twice.
std::optional<std::vector<int>> WriteQueue::ColumnsOf(const QueueableTable& table,
                                                      const std::vector<std::string>& names) const {
  std::vector<int> columns;
  for (const std::string& name : names) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(table.columns.size()); ++i) {
      if (!SameName(name, table.columns[i].name)) continue;
      if (found >= 0) return std::nullopt;  // names that differ only in case
      found = i;
    }
    if (found < 0 || std::count(columns.begin(), columns.end(), found) > 0) return std::nullopt;
    columns.push_back(found);
  }
  return columns;
}

// Reads one bind per column, so the callers make sure of the number first.
bool WriteQueue::Fits(const QueueableTable& table, const std::vector<int>& columns,
                      const std::vector<QVariant>& binds) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!FitsColumn(table.columns[columns[i]], binds[i], table.checksValues)) return false;
  }
  return true;
}

// Builds the tuple of the columns in `set` from values given in the order of `columns`: for the
// set 0, 2, the columns 2, 0 and the values x, 7, it is 7 then x, each ended by a zero byte.
// Nothing is returned when a value's comparison is unsure; an empty tuple with `null` set means
// that a column is NULL or left out. Callers must test both.
std::optional<std::string> WriteQueue::TupleOf(const QueueableTable& table, const std::vector<int>& set,
                                               const std::vector<int>& columns,
                                               const std::vector<QVariant>& values, bool& null) const {
  std::string tuple;
  null = false;
  for (int c : set) {
    const auto at = std::find(columns.begin(), columns.end(), c);
    if (at == columns.end() || values[at - columns.begin()].isNull()) {
      null = true;  // a column left out of an insert is NULL
      return "";
    }
    const QVariant& value = values[at - columns.begin()];
    std::optional<std::string> part;
    if (table.checksValues) {
      part = KeyPart(table.columns[c], value, true);
    } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
      part = std::to_string(value.toLongLong());
    } else if (value.typeId() == QMetaType::QString && !IsIntegerType(table.columns[c].type)) {
      // A text bound to an integer column gives no part here, as the server may turn it into a
      // number before comparing it.
      part = value.toString().toStdString();
    }
    if (!part) return std::nullopt;
    tuple += *part + '\0';
  }
  return tuple;
}

// Adds a row to each known set of its table, whether the row was kept or has already run. A set
// for which the row's tuple is unsure becomes unknown and is read again when next needed.
void WriteQueue::Inserted(TableState& state, const std::vector<int>& columns,
                          const std::vector<QVariant>& values) {
  for (ColumnCounts& counts : state.counts) {
    if (!counts.known) continue;
    bool null = false;
    const auto tuple = TupleOf(*state.table, counts.columns, columns, values, null);
    if (!tuple) {
      counts.known = false;
    } else if (!null) {
      ++counts.rows[*tuple];
    }
  }
}

// The counts do not tell which values the changed rows held before, so a set with a written column
// cannot be corrected, only made unknown. After SET B, the counts over A, B are lost and those
// over A stay.
void WriteQueue::Updated(TableState& state, const std::vector<int>& setColumns) {
  for (ColumnCounts& counts : state.counts) {
    for (int c : setColumns) {
      if (std::count(counts.columns.begin(), counts.columns.end(), c) > 0) counts.known = false;
    }
  }
}

// The counterpart of Parsed for a statement given as its shape. Both use `parsed_`, and either may
// clear it, so the reference holds only until the next call of one of them. Clearing loses no
// rows: each Pending has its own copy of the statement.
WriteQueue::Text& WriteQueue::OfShape(const std::string& key, const WriteStatement& shape) {
  auto found = parsed_.find(key);
  if (found != parsed_.end()) return found->second;
  if (parsed_.size() >= kParsedTexts) parsed_.clear();
  Text text;
  text.statement = shape;
  return parsed_.emplace(key, std::move(text)).first->second;
}

// A text that ParseWriteStatement cannot read is stored as well, with no statement, so that it is
// not parsed again each time.
WriteQueue::Text& WriteQueue::Parsed(const std::string& sql) {
  auto found = parsed_.find(sql);
  if (found != parsed_.end()) return found->second;
  // Texts built with their values inside, or naming each time the columns
  // a row fills, would grow the store without end: it starts again when
  // full, and keeps the texts a stage sends over and over.
  if (parsed_.size() >= kParsedTexts) parsed_.clear();
  Text text;
  text.statement = ParseWriteStatement(sql);
  return parsed_.emplace(sql, std::move(text)).first->second;
}

// Ties a text to its table's state and its names to column places, once until the tables are
// forgotten. False either when facts are still missing, the text then staying unresolved for the
// next try, or when the table is known to have none.
bool WriteQueue::Resolve(Text& text) {
  if (text.resolved) return text.state->table.has_value();
  TableState* state = StateOf(text.statement->table);
  if (state == nullptr) return false;
  text.columns.reset();
  text.conditionColumns.reset();
  text.leavesOutRequired = false;
  if (state->table) {
    const QueueableTable& table = *state->table;
    text.columns = ColumnsOf(table, text.statement->columns);
    if (text.statement->kind == WriteStatement::Kind::Update) {
      text.conditionColumns = ColumnsOf(table, text.statement->conditionColumns);
    } else if (text.columns) {
      for (int i = 0; i < static_cast<int>(table.columns.size()); ++i) {
        // The queue sends each insert with all columns, so a required one left out would get an
        // explicit NULL; TakeInsert refuses such a text.
        if (table.columns[i].notNull && std::count(text.columns->begin(), text.columns->end(), i) == 0) {
          text.leavesOutRequired = true;
        }
      }
    }
  }
  text.state = state;
  text.resolved = true;
  return state->table.has_value();
}

// Whether the column takes a text of any length. False with `read` set is no answer yet: the read
// is to be done and the question asked again.
bool WriteQueue::AcceptsAnyText(const std::string& table, const std::string& column, std::optional<Read>& read) {
  if (!enabled_) return false;
  needed_.reset();
  const TableState* state = StateOf(table);
  read = std::move(needed_);
  if (state == nullptr || !state->table) return false;
  const std::optional<std::vector<int>> columns = ColumnsOf(*state->table, {column});
  if (!columns) return false;
  const QueueableColumn& c = state->table->columns[columns->front()];
  return !state->table->checksValues || ((c.type == FieldType::Memo || c.type == FieldType::Alpha) && c.size <= 0);
}

// True: the statement is settled and `changed` is its answer. False with `read` set: the read goes
// to Describe or Count, then the same statement is tried again. False without a read: the
// statement is the caller's to run.
bool WriteQueue::TryTake(const std::string& sql, const std::vector<QVariant>& binds, int64_t& changed,
                         std::optional<Read>& read) {
  if (!enabled_) return false;
  needed_.reset();
  const bool taken = Take(sql, Parsed(sql), binds, changed);
  read = std::move(needed_);
  // Moving from an optional leaves it holding a value, so it is emptied explicitly.
  needed_.reset();
  return taken && !read;
}

// The same for a statement given as its shape. The key from ShapeKey stands in for the text, also
// when TakeUpdate looks up the kept updates.
bool WriteQueue::TryTakeRow(const WriteStatement& shape, const std::vector<QVariant>& binds, int64_t& changed,
                            std::optional<Read>& read) {
  if (!enabled_) return false;
  needed_.reset();
  const std::string key = ShapeKey(shape);
  const bool taken = Take(key, OfShape(key, shape), binds, changed);
  read = std::move(needed_);
  needed_.reset();
  return taken && !read;
}

bool WriteQueue::Take(const std::string& sql, Text& text, const std::vector<QVariant>& binds, int64_t& changed) {
  if (!text.statement || text.statement->returning || !Resolve(text)) return false;
  if (text.statement->kind == WriteStatement::Kind::Insert) {
    if (!TakeInsert(text, binds)) return false;
    changed = 1;
    return true;
  }
  return TakeUpdate(sql, text, binds, changed);
}

// Tests everything before it changes anything, so that a refused insert leaves the kept rows and
// the counts as they were.
bool WriteQueue::TakeInsert(const Text& text, const std::vector<QVariant>& binds) {
  const WriteStatement& s = *text.statement;
  TableState* state = text.state;
  const QueueableTable& table = *state->table;
  const auto& columns = text.columns;
  if (!columns || columns->size() != binds.size() || !Fits(table, *columns, binds)) return false;
  // A column left out takes NULL (the table has no default).
  if (text.leavesOutRequired) return false;
  ColumnCounts& keys = state->counts[0];
  bool null = false;
  const auto key = TupleOf(table, keys.columns, *columns, binds, null);
  if (!key || null || !Known(s.table, *state, keys)) return false;
  const auto held = keys.rows.find(*key);
  if (held != keys.rows.end() && held->second > 0) return false;  // the server refuses a key twice
  // An update kept must not reach the new row: it goes first.
  if (state->pendingUpdate) {
    const Pending& update = pending_[*state->pendingUpdate];
    const auto condition = TupleOf(table, update.conditionSet, *columns, binds, null);
    // Kept inserts are sent before kept updates: with SET B = 1 WHERE A = 5 waiting, a new row
    // with A = 5 would be changed as well. `update` points into `pending_`, which Send may empty,
    // so it is not used after this.
    if (!condition || (!null && update.rowOfCondition.count(*condition) > 0)) Send();
  }
  // The row counts from now on, though not yet sent: a second insert of its key is refused, and an
  // update that matches it gets the right number.
  Inserted(*state, *columns, binds);
  // The columns left out take NULL, as the server would give them.
  std::vector<QVariant> row = state->nullRow;
  // In a table A, B, C, an insert of C, A with 3, 1 becomes 1, NULL, 3. Inserts that name
  // different columns thus share one group.
  for (size_t i = 0; i < columns->size(); ++i) row[(*columns)[i]] = binds[i];
  Keep(PendingInsertFor(s.table, *state), std::move(row));
  return true;
}

// The binds hold the set values first, then the condition's: SET A, B WHERE K has three, split
// after the second. The number of changed rows comes from the counts, which include inserts still
// waiting.
bool WriteQueue::TakeUpdate(const std::string& sql, const Text& text,
                            const std::vector<QVariant>& binds, int64_t& changed) {
  const WriteStatement& s = *text.statement;
  TableState* state = text.state;
  const QueueableTable& table = *state->table;
  const auto& setColumns = text.columns;
  const auto& conditionColumns = text.conditionColumns;
  if (!setColumns || !conditionColumns || setColumns->size() + conditionColumns->size() != binds.size()) {
    return false;
  }
  // Columns that are both set and tested, or a key that changes: left to
  // the server.
  for (int c : *setColumns) {
    // After SET A = 2 WHERE A = 1, an update WHERE A = 2 must see the first one's result, which it
    // would not within one grouped statement.
    if (std::count(conditionColumns->begin(), conditionColumns->end(), c) > 0) return false;
    if (std::count(table.key.begin(), table.key.end(), c) > 0) return false;
  }
  const std::vector<QVariant> setValues(binds.begin(), binds.begin() + setColumns->size());
  const std::vector<QVariant> conditionValues(binds.begin() + setColumns->size(), binds.end());
  if (!Fits(table, *setColumns, setValues)) return false;
  ColumnCounts& counts = CountsFor(*state, *conditionColumns);
  bool null = false;
  const auto condition = TupleOf(table, counts.columns, *conditionColumns, conditionValues, null);
  if (!condition || null || !Known(s.table, *state, counts)) return false;
  const auto matching = counts.rows.find(*condition);
  if (matching == counts.rows.end() || matching->second == 0) {
    changed = 0;  // no row holds these values: the update changes nothing
    return true;
  }
  changed = matching->second;
  // One update shape kept per table, so that its updates reach the server
  // in order: another text (other columns, or the same under another name)
  // sends the one kept first.
  const auto kept = pendingBySql_.find(sql);
  // `kept` must not be read after Send, which may have emptied `pendingBySql_`.
  if (state->pendingUpdate && (kept == pendingBySql_.end() || kept->second != *state->pendingUpdate)) Send();
  if (state->pendingUpdate && pending_[*state->pendingUpdate].conditionSet != counts.columns) Send();
  // The condition's own set stays known, because no column is both set and tested.
  Updated(*state, *setColumns);

  std::vector<int> columns = *setColumns;
  columns.insert(columns.end(), conditionColumns->begin(), conditionColumns->end());
  Pending& pending = PendingFor(sql, s, columns);
  pending.conditionSet = counts.columns;
  state->pendingUpdate = pendingBySql_.at(sql);
  const auto at = pending.rowOfCondition.find(*condition);
  if (at != pending.rowOfCondition.end()) {
    // The same text sets the same columns, so the later values replace the earlier ones
    // completely: of B = 1 and then B = 2 for K = 7, only B = 2 is sent. Two entries for one row
    // in a group would leave open which of them wins.
    pending.rows[at->second] = binds;  // the later update of the same rows holds
    return true;
  }
  // The place is noted before Keep adds the row, because Keep may send the group and clear both
  // lists; noted afterwards, it would point at a row already gone.
  pending.rowOfCondition.emplace(*condition, pending.rows.size());
  Keep(pending, binds);
  return true;
}

// Adds a row and sends the table's rows once they fill a statement: with 1000 values allowed and
// 10 columns, at the 100th row.
void WriteQueue::Keep(Pending& pending, std::vector<QVariant> binds) {
  const size_t width = binds.size();
  pending.rows.push_back(std::move(binds));
  ++pendingRows_;
  const size_t values = stateByName_.at(pending.statement.table)->table->valuesPerStatement;
  if (pending.rows.size() * width >= values || pending.rows.size() >= kRowsPerStatement) {
    // A full update takes the waiting inserts along, ahead of it, as it may change those rows. A
    // full insert can go alone: TakeInsert has already sent any update that would have reached its
    // rows.
    SendTable(pending.statement.table, pending.statement.kind == WriteStatement::Kind::Update);
  }
}

// One insert per table, over all its columns in table order. The reference holds until `pending_`
// next grows or is emptied, which is why the state keeps an index.
WriteQueue::Pending& WriteQueue::PendingInsertFor(const std::string& tableName, TableState& state) {
  if (state.pendingInsert) return pending_[*state.pendingInsert];
  const QueueableTable& table = *state.table;
  Pending pending;
  pending.statement.kind = WriteStatement::Kind::Insert;
  pending.statement.table = tableName;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    // The name as the server reports it, quoted: it then names that column
    // on every server, whatever its case.
    std::string quoted = "\"";
    // A quote inside the name is doubled: a"b becomes "a""b".
    for (char c : table.columns[i].name) {
      if (c == '"') quoted += c;
      quoted += c;
    }
    pending.statement.columns.push_back(quoted + '"');
    pending.columnOf.push_back(static_cast<int>(i));
  }
  state.pendingInsert = pending_.size();
  pending_.push_back(std::move(pending));
  return pending_.back();
}

// Moves one table's kept rows to `ready_`, inserts first. The entries stay in `pending_` without
// rows, so the indexes that point at them remain good and the next rows reuse them.
void WriteQueue::SendTable(const std::string& table, bool withUpdate) {
  TableState& state = *stateByName_.at(table);
  for (const std::optional<size_t>& index : {state.pendingInsert, withUpdate ? state.pendingUpdate : std::nullopt}) {
    if (!index) continue;
    Pending& pending = pending_[*index];
    SendOne(pending);
    pendingRows_ -= pending.rows.size();
    pending.rows.clear();
    pending.rowOfCondition.clear();
  }
}

// Finds the kept update of this text or starts one; `columns` gives the table column of each bind,
// in bind order.
WriteQueue::Pending& WriteQueue::PendingFor(const std::string& sql, const WriteStatement& s,
                                            std::vector<int> columns) {
  const auto found = pendingBySql_.find(sql);
  if (found != pendingBySql_.end()) return pending_[found->second];
  Pending pending;
  pending.statement = s;
  pending.columnOf = std::move(columns);
  pendingBySql_.emplace(sql, pending_.size());
  pending_.push_back(std::move(pending));
  return pending_.back();
}

// Moves all kept rows to `ready_`, the inserts of all tables before any update, because an update
// may have been counted against a row still waiting. The lists and indexes are reset together, as
// the indexes mean nothing once `pending_` is empty.
void WriteQueue::Send() {
  if (pendingRows_ == 0) return;
  std::vector<Pending> pending;
  pending.swap(pending_);
  pendingBySql_.clear();
  for (auto& [name, state] : tables_) {
    state.pendingInsert.reset();
    state.pendingUpdate.reset();
  }
  pendingRows_ = 0;
  for (Pending& p : pending) {
    if (p.statement.kind == WriteStatement::Kind::Insert) SendOne(p);
  }
  for (Pending& p : pending) {
    if (p.statement.kind == WriteStatement::Kind::Update) SendOne(p);
  }
}

// Puts the dialect's statistics statement before an update whose condition is not the key, when
// the table has grown enough. It runs again only once the rows have doubled: after 1500, not
// before 3000. The inserts sent earlier stand before it in `ready_`, so it sees their rows.
void WriteQueue::RefreshStatistics(const std::string& tableName, TableState& state, const Pending& update) {
  // Below this many rows a scan costs little.
  constexpr size_t kRowsWorthStatistics = 1000;
  const ColumnCounts& keys = state.counts[0];  // its columns: the key, in table order
  if (update.conditionSet == keys.columns || !keys.known) return;
  const size_t rows = keys.rows.size();
  if (rows < kRowsWorthStatistics || rows < 2 * state.rowsAtStatistics) return;
  const std::string statement = dialect_.StatisticsStatement(tableName);
  if (statement.empty()) return;
  state.rowsAtStatistics = rows;
  RowGroup group;
  group.sql = statement;
  ready_.push_back(std::move(group));
}

namespace {

// Of the `count` rows from `first`: how many go in the statement. A row
// holding a large text goes alone, in a statement of one row: in a group
// the server would copy it into the statement's list of values and out
// again, several times its size.
size_t RowsBeforeLargeText(const std::vector<std::vector<QVariant>>& rows, size_t first, size_t count) {
  constexpr qsizetype kLargeText = qsizetype{1} << 20;
  for (size_t r = first; r < first + count; ++r) {
    for (const QVariant& value : rows[r]) {
      if (value.typeId() == QMetaType::QString && static_cast<const QString*>(value.constData())->size() > kLargeText) {
        // With a large text in row 4 of 0 to 9, the first call gives 4, the next 1 for the row
        // itself, and the one after starts at row 5.
        return r == first ? 1 : r - first;
      }
    }
  }
  return count;
}

}  // namespace

// Cuts the kept rows into statements and adds them to `ready_`. The rows themselves are left in
// place: SendTable clears them, and Send drops the whole list.
void WriteQueue::SendOne(Pending& pending) {
  if (pending.rows.empty()) return;
  TableState& state = *stateByName_.at(pending.statement.table);
  if (pending.statement.kind == WriteStatement::Kind::Update) RefreshStatistics(pending.statement.table, state, pending);
  const size_t width = pending.columnOf.size();
  // 1000 values over 7 columns give 142 rows, over one column the cap of 500. A row wider than the
  // limit divides to zero and still goes, alone.
  const size_t perStatement = std::max<size_t>(1, std::min(kRowsPerStatement, state.table->valuesPerStatement / width));
  size_t count = 0;
  for (size_t first = 0; first < pending.rows.size(); first += count) {
    // A short remainder goes in statements of 2^n rows: a few texts,
    // prepared once each.
    count = std::min(perStatement, pending.rows.size() - first);
    count = RowsBeforeLargeText(pending.rows, first, count);
    // The largest power of two that fits: with 142 rows to a statement, 100 rows go as 64, 32 and
    // 4.
    if (count < perStatement) count = size_t{1} << (std::bit_width(count) - 1);
    std::string sql = GroupedText(pending, state, count);
    if (count > 1 && rowTexts_.count(sql) == 0) {
      if (rowTexts_.size() >= kParsedTexts) rowTexts_.clear();
      // Remembers which one-row text belongs to the grouped one, so that RowsOf can take the group
      // apart.
      rowTexts_.emplace(sql, RowText{GroupedText(pending, state, 1), width});
    }
    RowGroup group;
    group.kind =
        pending.statement.kind == WriteStatement::Kind::Insert ? RowGroup::Kind::Insert : RowGroup::Kind::Update;
    group.table = pending.statement.table;
    group.columns = pending.statement.columns;
    group.conditionColumns = pending.statement.conditionColumns;
    group.rows = count;
    group.values.reserve(count * width);
    for (size_t r = first; r < first + count; ++r) {
      // The values of all rows follow one another, in the order of the '?' in the text.
      group.values.insert(group.values.end(), pending.rows[r].begin(), pending.rows[r].end());
    }
    group.sql = std::move(sql);
    ready_.push_back(std::move(group));
  }
}

// The text depends only on the columns and the number of rows, never on values, so equal groups
// give equal texts. Two rows of two columns end in VALUES (?, ?), (?, ?).
std::string WriteQueue::GroupedText(const Pending& pending, const TableState& state, size_t rows) const {
  const size_t width = pending.columnOf.size();
  if (pending.statement.kind == WriteStatement::Kind::Update) {
    std::vector<std::string> casts;
    // One type per bind, the set columns before the condition's, as in each kept row.
    for (int c : pending.columnOf) casts.push_back(state.table->columns[c].castType);
    return dialect_.GroupedUpdateStatement(pending.statement.table, pending.statement.columns,
                                           pending.statement.conditionColumns, casts, rows);
  }
  std::string columns;
  for (const std::string& c : pending.statement.columns) columns += (columns.empty() ? "" : ", ") + c;
  std::string row = "(";
  for (size_t i = 0; i < width; ++i) row += i == 0 ? "?" : ", ?";
  row += ")";
  std::string sql = "INSERT INTO " + pending.statement.table + " (" + columns + ") VALUES " + row;
  for (size_t r = 1; r < rows; ++r) sql += ", " + row;
  return sql;
}

// Takes a group apart into one statement per row, so that they can be run singly: six values at a
// width of three become two statements. A text not known as a group comes back as it is.
std::vector<std::pair<std::string, std::vector<QVariant>>> WriteQueue::RowsOf(
    const std::string& sql, const std::vector<QVariant>& binds) const {
  const auto found = rowTexts_.find(sql);
  if (found == rowTexts_.end() || binds.size() % found->second.width != 0) return {{sql, binds}};
  std::vector<std::pair<std::string, std::vector<QVariant>>> rows;
  for (auto at = binds.begin(); at != binds.end(); at += static_cast<std::ptrdiff_t>(found->second.width)) {
    rows.emplace_back(found->second.sql,
                      std::vector<QVariant>(at, at + static_cast<std::ptrdiff_t>(found->second.width)));
  }
  return rows;
}

// Keeps the counts true after a statement the queue did not take. What cannot be followed exactly
// makes counts unknown, at the cost of another read, since a wrong count would give wrong answers.
void WriteQueue::RanAtOnce(const std::string& sql, const std::vector<QVariant>& binds) {
  if (!enabled_) return;
  const std::optional<WriteStatement>& statement = Parsed(sql).statement;
  const auto found = statement ? stateByName_.find(statement->table) : stateByName_.end();
  if (!statement) {
    // A delete, or a write of another shape: what the tables hold is no
    // longer known.
    for (auto& [name, state] : tables_) {
      for (ColumnCounts& counts : state.counts) counts.known = false;
    }
    return;
  }
  // Nothing is held about such a table, so nothing needs correcting.
  if (found == stateByName_.end() || !found->second->table) return;
  TableState& state = *found->second;
  const auto columns = ColumnsOf(*state.table, statement->columns);
  if (!columns) {
    for (ColumnCounts& counts : state.counts) counts.known = false;
  } else if (statement->kind == WriteStatement::Kind::Insert) {
    // Without exactly one bind per column, the new row's values are not known, and no set can be
    // corrected.
    if (columns->size() == binds.size()) {
      Inserted(state, *columns, binds);
    } else {
      for (ColumnCounts& counts : state.counts) counts.known = false;
    }
  } else {
    // An update adds and removes no row, so the sets without a written column stay right.
    Updated(state, *columns);
  }
}

// Hands over the finished groups, which are to run in this order. Rows still in `pending_` are not
// among them until Send or SendTable has moved them.
std::vector<RowGroup> WriteQueue::TakeReady() {
  std::vector<RowGroup> ready;
  ready.swap(ready_);
  return ready;
}

// Gives up everything kept or ready without writing it. The counts go too, as they include rows
// that now never reach the table.
void WriteQueue::Drop() {
  ready_.clear();
  pending_.clear();
  pendingBySql_.clear();
  pendingRows_ = 0;
  tables_.clear();
  stateByName_.clear();
  // The parsed statements stay good; only their pointers into `tables_` must go, and Resolve sets
  // them again.
  for (auto& [sql, text] : parsed_) {
    text.resolved = false;
    text.state = nullptr;
  }
}

// Forgets facts and counts but no rows: what was kept waits in `ready_` afterwards.
void WriteQueue::ForgetTables() {
  // This comes first, because SendOne looks up each table's facts through `stateByName_`.
  Send();
  for (auto& [sql, text] : parsed_) {
    text.resolved = false;
    text.state = nullptr;
  }
  tables_.clear();
  stateByName_.clear();
}

}  // namespace engine::sql
