/*
 * Supplies what the SQL flavours have in common. Values cross in both directions: RecordFields or
 * FieldFromDeclaredType settles a column's field type, Read converts what the server returned to
 * that type, and Bind turns an engine value into one the Qt driver can send. Further functions
 * write dates as ISO text, build the CREATE TABLE, transaction and grouped UPDATE statements, and
 * pick the dialect for a connection. They keep no state between calls.
 */
#include "engine/sql/sql_dialect.h"

#include <algorithm>

#include <QSqlField>
#include <QSqlRecord>
#include <cstdlib>

#include "engine/connection_params.h"
#include "platform/ansi_text.h"

namespace engine::sql {
namespace {

// Gives the type that a null is bound with, so that a null date still reaches the driver as a
// date. Types not listed are bound as text.
QMetaType MetaTypeOf(FieldType type) {
  switch (type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: return QMetaType::fromType<qlonglong>();
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd: return QMetaType::fromType<double>();
    case FieldType::Logical: return QMetaType::fromType<bool>();
    case FieldType::Date: return QMetaType::fromType<QDate>();
    case FieldType::Time: return QMetaType::fromType<QTime>();
    case FieldType::Timestamp: return QMetaType::fromType<QDateTime>();
    case FieldType::Blob:
    case FieldType::Bytes: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
  }
}

// A date, time or date and time the server gave as text: ISO, with a blank
// or a 'T' between date and time.
QDate DateOfText(const QString& text) { return QDate::fromString(text.left(10), Qt::ISODate); }

QTime TimeOfText(const QString& text) {
  QString t = text.trimmed();
  // Drops a leading date: "2024-03-05 14:30:00" has its separator at position 10 and leaves
  // "14:30:00". A bare time such as "14:30:00.123" has a digit there and is kept whole.
  if (t.size() > 10 && (t[10] == u' ' || t[10] == u'T')) t = t.mid(11);
  // The form with milliseconds is tried first, then the one without; text that fits neither gives
  // an invalid time.
  QTime time = QTime::fromString(t, Qt::ISODateWithMs);
  if (!time.isValid()) time = QTime::fromString(t, Qt::ISODate);
  return time;
}

// Binary values pass unchanged, whatever bytes they hold; any other value goes through its text
// form and is converted to ANSI.
std::string ToBytes(const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), bytes.size());
  }
  return platform::QStringToAnsi(value.toString());
}

}  // namespace

namespace {

// Writes `value` as `width` digits, zero-padded, at `at`.
char* Digits(char* at, int value, int width) {
  // Fills from the right, so 7 in width 3 becomes "007". Digits beyond the width are dropped and a
  // negative value would not give digits, hence the range check on years before dates come here.
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + width;
}

// A date the digits below write as the formats of QDate would.
bool HasPlainDigits(const QDate& date) { return date.isValid() && date.year() >= 0 && date.year() <= 9999; }

// yyyy-MM-dd at `at`.
char* DateDigits(char* at, const QDate& date) {
  int year = 0, month = 0, day = 0;
  date.getDate(&year, &month, &day);
  at = Digits(at, year, 4);
  *at++ = '-';
  at = Digits(at, month, 2);
  *at++ = '-';
  return Digits(at, day, 2);
}

// HH:mm:ss, then .zzz when there are milliseconds, at `at`.
char* TimeDigits(char* at, const QTime& time) {
  at = Digits(at, time.hour(), 2);
  *at++ = ':';
  at = Digits(at, time.minute(), 2);
  *at++ = ':';
  at = Digits(at, time.second(), 2);
  // Whole seconds stay at 8 characters, "14:05:09"; 50 milliseconds make it 12, "14:05:09.050".
  if (time.msec() != 0) {
    *at++ = '.';
    at = Digits(at, time.msec(), 3);
  }
  return at;
}

}  // namespace

// Written digit by digit: a run formats every date it writes, and the
// formats of QDate and QTime read their pattern each time. What they give
// outside the years 0 to 9999 and for an invalid value is theirs.
QString IsoDate(const QDate& date) {
  if (!HasPlainDigits(date)) return date.toString(u"yyyy-MM-dd");
  // Exactly yyyy-MM-dd, with no terminating NUL: the length comes from the difference of the
  // pointers.
  char text[10];
  return QString::fromLatin1(text, DateDigits(text, date) - text);
}

QString IsoTime(const QTime& time) {
  if (!time.isValid()) return time.toString(u"HH:mm:ss");
  // Room for the longest form, HH:mm:ss.zzz.
  char text[12];
  return QString::fromLatin1(text, TimeDigits(text, time) - text);
}

QString IsoDateTime(const QDateTime& dateTime) {
  const QDate date = dateTime.date();
  const QTime time = dateTime.time();
  // If either half is unfit for the digits, both go through their own functions, each of which
  // falls back to Qt's format only when it has to.
  if (!HasPlainDigits(date) || !time.isValid()) return IsoDate(date) + u' ' + IsoTime(time);
  // 10 for the date, 1 for the blank and up to 12 for the time; a change to either format must
  // keep this in step.
  char text[23];
  char* at = DateDigits(text, date);
  *at++ = ' ';
  return QString::fromLatin1(text, TimeDigits(at, time) - text);
}

std::string SqlDialect::CreateTableStatement(const TableSchema& schema) const {
  std::string sql = "CREATE TABLE " + Quote(schema.name) + " (";
  for (size_t i = 0; i < schema.fields.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += Quote(schema.fields[i].name) + " " + ColumnType(schema.fields[i]);
  }
  // The key is made of the first keyFieldCount fields, in field order: with fields A, B, C and a
  // count of 2 it is (A, B). The count must not exceed the number of fields; 0 leaves the clause
  // out.
  if (schema.keyFieldCount > 0) {
    sql += ", PRIMARY KEY (";
    for (int i = 0; i < schema.keyFieldCount; ++i) {
      if (i > 0) sql += ", ";
      sql += Quote(schema.fields[i].name);
    }
    sql += ")";
  }
  return sql + ")";
}

std::string SqlDialect::ReportedName(const QString& name) const {
  return platform::QStringToAnsi(name);
}

std::vector<FieldDef> SqlDialect::ResultFields(const QSqlQuery& query) const { return RecordFields(query.record()); }

// Works from the Qt type the driver reports, not from the declared SQL type, so money or decimal
// columns appear as whatever type the driver delivers them in.
std::vector<FieldDef> SqlDialect::RecordFields(const QSqlRecord& record) const {
  std::vector<FieldDef> fields;
  for (int i = 0; i < record.count(); ++i) {
    const QSqlField f = record.field(i);
    FieldDef def;
    def.name = ReportedName(f.name());
    switch (f.metaType().id()) {
      case QMetaType::Short:
      case QMetaType::UShort: def.type = FieldType::Short; break;
      case QMetaType::Int:
      // Every integer wider than 16 bits becomes Long, since Read takes all of them as 64-bit
      // values.
      case QMetaType::UInt:
      case QMetaType::Long:
      case QMetaType::LongLong:
      case QMetaType::ULongLong: def.type = FieldType::Long; break;
      case QMetaType::Double:
      case QMetaType::Float: def.type = FieldType::Number; break;
      case QMetaType::Bool: def.type = FieldType::Logical; break;
      case QMetaType::QDate: def.type = FieldType::Date; break;
      case QMetaType::QTime: def.type = FieldType::Time; break;
      case QMetaType::QDateTime: def.type = FieldType::Timestamp; break;
      case QMetaType::QByteArray: def.type = FieldType::Blob; break;
      default:
        // A text column with a known length is an Alpha of that size; without one (zero or
        // negative) it can only be a Memo.
        if (f.length() > 0) {
          def.type = FieldType::Alpha;
          def.size = f.length();
        } else {
          def.type = FieldType::Memo;
        }
    }
    fields.push_back(std::move(def));
  }
  return fields;
}

// The value's own kind decides the bound type; the target field matters only for nulls, which need
// a type, and for text, which may be meant as bytes.
QVariant SqlDialect::Bind(const Value& value, std::optional<FieldType> target) const {
  switch (value.kind()) {
    // With no target known, the null is bound as text.
    case Value::Kind::Null: return QVariant(MetaTypeOf(target.value_or(FieldType::Alpha)));
    case Value::Kind::Integer: return QVariant(static_cast<qlonglong>(value.integer()));
    case Value::Kind::Float: return QVariant(value.floating());
    case Value::Kind::Logical: return QVariant(value.logical());
    case Value::Kind::Date: return QVariant(value.date());
    case Value::Kind::Time: return QVariant(value.time());
    case Value::Kind::DateTime: return QVariant(value.dateTime());
    case Value::Kind::Text:
      // Bytes for a binary field are sent whole, NULs included, with no conversion of characters.
      if (target == FieldType::Blob || target == FieldType::Bytes) {
        return QVariant(QByteArray(value.text().data(), static_cast<qsizetype>(value.text().size())));
      }
      // A text field holds the text up to a NUL, as a Paradox field does:
      // a server would refuse the NUL, or keep it where no other flavour does.
      return QVariant(platform::AnsiToQString(std::string_view(value.text()).substr(0, value.text().find('\0'))));
  }
  return QVariant();
}

Value SqlDialect::Read(const QVariant& value, const FieldDef& def) const {
  // Tested first because the conversions below would turn a null into 0, false or an empty text.
  if (value.isNull()) return Value();
  // The field's type decides the kind of the result, whatever type the driver used, so a column
  // gives one kind of value apart from nulls.
  switch (def.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::Bytes: return Value::Text(ToBytes(value));
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: return Value::Integer(value.toLongLong());
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd: return Value::Float(value.toDouble());
    case FieldType::Logical: return Value::Logical(value.toBool());
    case FieldType::Date:
      // A driver may deliver a date as a date, a date and time, or text; each is reduced to the
      // date alone and any time of day is dropped.
      switch (value.typeId()) {
        case QMetaType::QDate: return Value::Date(value.toDate());
        case QMetaType::QDateTime: return Value::Date(value.toDateTime().date());
        default: return Value::Date(DateOfText(value.toString()));
      }
    case FieldType::Time:
      switch (value.typeId()) {
        case QMetaType::QTime: return Value::Time(value.toTime());
        case QMetaType::QDateTime: return Value::Time(value.toDateTime().time());
        default: return Value::Time(TimeOfText(value.toString()));
      }
    case FieldType::Timestamp:
      switch (value.typeId()) {
        // The wall-clock date and time as the server holds them, whatever
        // time zone the driver attached.
        case QMetaType::QDateTime: {
          const QDateTime dt = value.toDateTime();
          return Value::DateTime(dt.date(), dt.time());
        }
        // A bare date becomes midnight of that day.
        case QMetaType::QDate: return Value::DateTime(value.toDate(), QTime(0, 0));
        default: {
          const QString text = value.toString();
          // Ten characters hold just the date, so "2024-03-05" is read as midnight; only longer
          // text is searched for a time.
          QTime time = text.size() > 10 ? TimeOfText(text) : QTime(0, 0);
          return Value::DateTime(DateOfText(text), time);
        }
      }
  }
  return Value();
}

QString SqlDialect::ErrorText(const QSqlError& error) const {
  // The server's own message is preferred; the driver's text serves when the server gave none, as
  // when no connection was made.
  QString text = error.databaseText().trimmed();
  if (text.isEmpty()) text = error.driverText().trimmed();
  // Pairs go first: replacing '\n' alone would leave the '\r' in the message. The result fits on
  // one line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(u'\n', u' ');
  return text;
}

// Splits the declared type at its parenthesis and looks up the name in capitals: " varchar(40)"
// gives VARCHAR and 40, hence an Alpha of size 40. What follows the parenthesis plays no part in
// choosing the name.
FieldDef FieldFromDeclaredType(const std::string& name, const std::string& declaredType) {
  const std::string upper = platform::UpperAscii(platform::Trim(declaredType));
  std::string base = upper;
  int size = 0;
  const size_t paren = upper.find('(');
  if (paren != std::string::npos) {
    base = platform::Trim(std::string_view(upper).substr(0, paren));
    // Reading stops at the first character that is no digit: "DECIMAL(10,2)" gives 10, and
    // "VARCHAR(MAX)" gives 0.
    size = std::atoi(upper.c_str() + paren + 1);
  }
  // Memo is the answer for any name not listed below, such as TEXT, so an unknown type is still
  // read as text.
  FieldDef def{name, FieldType::Memo, 0};
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names) {
      if (base == n) return true;
    }
    return false;
  };
  if (is({"VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "CHARACTER", "CHARACTER VARYING"})) {
    // A character type without a usable length has no bound to report and is treated as long text.
    def.type = size > 0 ? FieldType::Alpha : FieldType::Memo;
    def.size = size;
  } else if (is({"SMALLINT"})) {
    def.type = FieldType::Short;
  } else if (is({"INTEGER", "INT", "BIGINT", "TINYINT", "MEDIUMINT"})) {
    def.type = FieldType::Long;
  } else if (is({"DOUBLE", "DOUBLE PRECISION", "REAL", "FLOAT", "NUMERIC", "DECIMAL"})) {
    def.type = FieldType::Number;
  } else if (is({"CURRENCY", "MONEY"})) {
    def.type = FieldType::Currency;
  } else if (is({"BOOLEAN", "BOOL", "BIT"})) {
    def.type = FieldType::Logical;
  } else if (is({"DATE"})) {
    def.type = FieldType::Date;
  } else if (is({"TIME"})) {
    def.type = FieldType::Time;
  } else if (is({"TIMESTAMP", "DATETIME"})) {
    def.type = FieldType::Timestamp;
  } else if (is({"BLOB"})) {
    def.type = FieldType::Blob;
  } else if (is({"BINARY"})) {
    def.type = FieldType::Bytes;
    def.size = size;
  }
  return def;
}

// The three savepoint steps share one name, so a release or a rollback reaches the savepoint set
// before it. Rolling back to it undoes the work since then and leaves the transaction open.
std::string SqlDialect::TransactionStatement(TransactionStep step) const {
  switch (step) {
    case TransactionStep::Begin: return "BEGIN";
    case TransactionStep::Commit: return "COMMIT";
    case TransactionStep::Rollback: return "ROLLBACK";
    case TransactionStep::Savepoint: return "SAVEPOINT qn_group";
    case TransactionStep::ReleaseSavepoint: return "RELEASE SAVEPOINT qn_group";
    case TransactionStep::RollbackToSavepoint: return "ROLLBACK TO SAVEPOINT qn_group";
  }
  return "";
}

// Each pair is a column's place in the key and its index in the table. Servers may list them in
// any order: (2, 0), (1, 3) is sorted to give the key 3, 0. With no pairs the result is false and
// `facts` is left as it was.
bool SetQueueableKey(QueueableTable& facts, std::vector<std::pair<int64_t, int>> positions) {
  if (positions.empty()) return false;
  std::sort(positions.begin(), positions.end());
  facts.key.clear();
  for (const auto& [position, column] : positions) facts.key.push_back(column);
  return true;
}

// Builds one UPDATE that changes many rows by joining the table to a list of values. `row` is the
// text of one tuple, repeated `rows` times, and must hold the values to set first, then those of
// the key. With A to set, K as key and two rows: UPDATE T AS qn_target SET A = qn_rows.v0 FROM
// (VALUES row, row) AS qn_rows WHERE qn_target.K = qn_rows.v1, where v0 and v1 stand for what
// valueName gives.
std::string GroupedUpdate(const std::string& table, const std::vector<std::string>& setColumns,
                          const std::vector<std::string>& keyColumns, const std::string& row, size_t rows,
                          const std::string& alias, std::string (*valueName)(size_t)) {
  std::string sql = "UPDATE " + table + " AS qn_target SET ";
  for (size_t i = 0; i < setColumns.size(); ++i) {
    // The column to set carries no qn_target prefix, since PostgreSQL and SQLite do not accept an
    // alias there.
    sql += (i == 0 ? "" : ", ") + setColumns[i] + " = qn_rows." + valueName(i);
  }
  sql += " FROM (VALUES " + row;
  // Starts at 1 because the first tuple is already written; `rows` must therefore be at least 1.
  for (size_t r = 1; r < rows; ++r) sql += ", " + row;
  sql += ") AS qn_rows" + alias + " WHERE ";
  // Key values come after the set values in each tuple, hence the offset: with two columns to set,
  // the first key column is compared with valueName(2). A null key matches no row under "=".
  for (size_t i = 0; i < keyColumns.size(); ++i) {
    sql += (i == 0 ? "qn_target." : " AND qn_target.") + keyColumns[i] + " = qn_rows." +
           valueName(setColumns.size() + i);
  }
  return sql;
}

std::unique_ptr<SqlDialect> MakeDialect(SqlFlavour flavour, const std::vector<std::string>& params) {
  // PostgreSQL reached through an ODBC driver gets its own variant of the dialect; for the other
  // flavours the parameter makes no difference here.
  if (flavour == SqlFlavour::PostgreSql && FindParam(params, "ODBC DRIVER")) {
    return MakePostgreSqlDialect(true);
  }
  return MakeDialect(flavour);
}

std::unique_ptr<SqlDialect> MakeDialect(SqlFlavour flavour) {
  switch (flavour) {
    case SqlFlavour::MsSql: return MakeMsSqlDialect();
    case SqlFlavour::PostgreSql: return MakePostgreSqlDialect();
    case SqlFlavour::Sqlite: return MakeSqliteDialect();
  }
  // Reached only with a value outside the enumeration; the caller then gets null.
  return nullptr;
}

}  // namespace engine::sql
