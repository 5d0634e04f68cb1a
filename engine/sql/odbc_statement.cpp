/*
 * Prepares one SQL text on an existing ODBC connection and runs it repeatedly through buffers that
 * stay bound between executions. Execute and Query both go through Start, which binds the values
 * in order and executes; Bind has Declare turn a value into bytes and a declaration, and calls
 * SQLBindParameter only when the present binding no longer serves. The driver reads buffers and
 * indicators by address during SQLExecute, so they must stay where they were bound. Closing the
 * cursor after a run readies the handle for the next one and keeps the prepared statement and its
 * bindings.
 */
#include "engine/sql/odbc_statement.h"

#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <QSqlDriver>
#include <cstring>

#include "engine/sql/odbc_rows.h"

namespace engine::sql {
namespace {

// The largest VARCHAR and VARBINARY the server declares with a length.
constexpr SQLULEN kLongestSized = 8000;
// The size declared for a longer text or bytes: FreeTDS declares MAX.
constexpr SQLULEN kLongSize = 2147483647;
// A text buffer's first size; it doubles as longer texts come.
constexpr size_t kFirstTextCapacity = 256;

SQLHANDLE HandleOf(const QSqlDatabase& db) {
  if (!db.isOpen() || db.driver() == nullptr) return nullptr;
  const QVariant handle = db.driver()->handle();
  // The type name is checked before the variant's bytes are read as a pointer: a handle of another
  // type gives null.
  if (!handle.isValid() ||
      (std::strcmp(handle.typeName(), "SQLHANDLE") != 0 && std::strcmp(handle.typeName(), "void*") != 0)) {
    return nullptr;
  }
  return *static_cast<const SQLHANDLE*>(handle.constData());
}

bool Succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// The statement's diagnostics as QODBC words them: each distinct message
// once, joined by blanks, with the number of the last as the native code.
QSqlError Diagnostics(SQLHANDLE statement, const QString& what) {
  QString text;
  SQLINTEGER native = 0;
  bool anyNative = false;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1];
    SQLINTEGER code = 0;
    SQLSMALLINT length = 0;
    // Each record is asked for twice: first without a buffer, for its length, then with room for
    // the message and its NUL. The first number without a record ends the loop.
    if (!Succeeded(SQLGetDiagRecW(SQL_HANDLE_STMT, statement, record, state, &code, nullptr, 0, &length))) break;
    std::vector<SQLWCHAR> message(static_cast<size_t>(length) + 1);
    if (!Succeeded(SQLGetDiagRecW(SQL_HANDLE_STMT, statement, record, state, &code, message.data(),
                                  static_cast<SQLSMALLINT>(message.size()), &length))) {
      break;
    }
    native = code;
    anyNative = true;
    const QString part = QString::fromUtf16(reinterpret_cast<const char16_t*>(message.data()), length);
    if (part != text) text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + part;
  }
  // With no record at all the native code stays empty instead of reading as error 0.
  return QSqlError(QStringLiteral("QODBC: ") + what, text, QSqlError::StatementError,
                   anyNative ? QString::number(native) : QString());
}

// How a value goes: its C and SQL types and the size declared.
struct Declaration {
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN columnSize = kLongestSized;
  SQLSMALLINT digits = 0;
  // Bind keeps a binding only while the declarations are equal; a field added here takes part in
  // that comparison by itself.
  bool operator==(const Declaration&) const = default;
};

// The declaration of a value, and its bytes as the C type holds them.
Declaration Declare(const QVariant& value, QByteArray& bytes, bool wideTexts) {
  switch (value.metaType().id()) {
    case QMetaType::Bool: {
      const unsigned char bit = value.toBool() ? 1 : 0;
      // The byte array copies the local variable, which is gone once Declare returns.
      bytes = QByteArray(reinterpret_cast<const char*>(&bit), 1);
      return {SQL_C_BIT, SQL_BIT, 1, 0};
    }
    // These four types share one declaration, so a parameter given an int and then a long long
    // keeps its binding.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      const SQLBIGINT number = value.toLongLong();
      bytes = QByteArray(reinterpret_cast<const char*>(&number), sizeof number);
      return {SQL_C_SBIGINT, SQL_BIGINT, 19, 0};
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      const double number = value.toDouble();
      bytes = QByteArray(reinterpret_cast<const char*>(&number), sizeof number);
      return {SQL_C_DOUBLE, SQL_DOUBLE, 15, 0};
    }
    // A date alone becomes the start of that day and shares the declaration of a date and time.
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
      const QDateTime moment = value.toDateTime();
      SQL_TIMESTAMP_STRUCT t{};
      t.year = static_cast<SQLSMALLINT>(moment.date().year());
      t.month = static_cast<SQLUSMALLINT>(moment.date().month());
      t.day = static_cast<SQLUSMALLINT>(moment.date().day());
      t.hour = static_cast<SQLUSMALLINT>(moment.time().hour());
      t.minute = static_cast<SQLUSMALLINT>(moment.time().minute());
      t.second = static_cast<SQLUSMALLINT>(moment.time().second());
      // The fraction counts nanoseconds: 250 ms give 250000000, which the 3 digits declared below
      // hold exactly.
      t.fraction = static_cast<SQLUINTEGER>(moment.time().msec()) * 1000000;
      bytes = QByteArray(reinterpret_cast<const char*>(&t), sizeof t);
      return {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3};
    }
    case QMetaType::QTime: {
      const QTime time = value.toTime();
      // SQL_TIME_STRUCT has no fraction, so a time goes in whole seconds.
      SQL_TIME_STRUCT t{static_cast<SQLUSMALLINT>(time.hour()), static_cast<SQLUSMALLINT>(time.minute()),
                        static_cast<SQLUSMALLINT>(time.second())};
      bytes = QByteArray(reinterpret_cast<const char*>(&t), sizeof t);
      return {SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0};
    }
    case QMetaType::QByteArray:
      bytes = value.toByteArray();
      if (static_cast<SQLULEN>(bytes.size()) > kLongestSized) {
        return {SQL_C_BINARY, SQL_LONGVARBINARY, kLongSize, 0};
      }
      return {SQL_C_BINARY, SQL_VARBINARY, kLongestSized, 0};
    default: {
      const QString text = value.toString();
      if (wideTexts) {
        bytes = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        if (static_cast<SQLULEN>(text.size()) > kLongestSized) {
          return {SQL_C_WCHAR, SQL_WLONGVARCHAR, kLongSize, 0};
        }
        return {SQL_C_WCHAR, SQL_WVARCHAR, kLongestSized, 0};
      }
      bytes = text.toUtf8();
      // The limit counts UTF-16 units, not the bytes sent: 8000 times "é" makes 16000 bytes of
      // UTF-8 and still goes as VARCHAR.
      if (static_cast<SQLULEN>(text.size()) > kLongestSized) {
        return {SQL_C_CHAR, SQL_LONGVARCHAR, kLongSize, 0};
      }
      return {SQL_C_CHAR, SQL_VARCHAR, kLongestSized, 0};
    }
  }
}

}  // namespace

// The driver holds the addresses of `indicator` and of the buffer's data. Each Parameter therefore
// lives behind its own pointer and never moves, and a buffer that is replaced must be bound again
// before the next execution.
struct OdbcStatement::Parameter {
  bool bound = false;
  Declaration declaration;
  std::vector<char> buffer;
  // The value's length in bytes, or SQL_NULL_DATA.
  SQLLEN indicator = 0;
};

void* OdbcStatement::ConnectionHandle(const QSqlDatabase& db) { return HandleOf(db); }

std::unique_ptr<OdbcStatement> OdbcStatement::Prepare(const QSqlDatabase& db, const std::string& sql,
                                                      QSqlError& error) {
  return Prepare(HandleOf(db), sql, error);
}

std::unique_ptr<OdbcStatement> OdbcStatement::Prepare(void* connection, const std::string& sql, QSqlError& error,
                                                      bool wideTexts) {
  // Here and when no handle can be allocated, `error` stays as the caller passed it: there is no
  // statement to read messages from.
  if (connection == nullptr) return nullptr;
  SQLHANDLE statement = nullptr;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement))) return nullptr;
  const std::u16string text = QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size())).toStdU16String();
  SQLSMALLINT parameters = 0;
  if (!Succeeded(SQLPrepareW(statement, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())),
                             static_cast<SQLINTEGER>(text.size()))) ||
      !Succeeded(SQLNumParams(statement, &parameters))) {
    // The messages belong to the handle, so they are read before it is freed.
    error = Diagnostics(statement, QStringLiteral("Unable to prepare statement"));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return nullptr;
  }
  // The constructor is private, out of reach of std::make_unique.
  return std::unique_ptr<OdbcStatement>(new OdbcStatement(statement, static_cast<size_t>(parameters), wideTexts));
}

OdbcStatement::OdbcStatement(void* statementHandle, size_t parameters, bool wideTexts)
    : handle_(statementHandle), wideTexts_(wideTexts) {
  for (size_t i = 0; i < parameters; ++i) parameters_.push_back(std::make_unique<Parameter>());
}

// The handle goes before the members do, so the driver never holds addresses of freed buffers. The
// connection must still be open here, since SQLDisconnect frees the statements on it.
OdbcStatement::~OdbcStatement() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }

bool OdbcStatement::Bind(size_t index, const QVariant& value, QSqlError& error) {
  Parameter& p = *parameters_[index];
  // On a bound parameter only the indicator changes. On an unbound one the NULL goes on to be
  // declared by its own type, a null int as BIGINT.
  if (value.isNull()) {
    p.indicator = SQL_NULL_DATA;
    if (p.bound) return true;
  }
  QByteArray bytes;
  Declaration declaration = Declare(value, bytes, wideTexts_);
  // Declared MAX once, a parameter keeps it for shorter values too.
  if (p.bound && p.declaration.columnSize == kLongSize && p.declaration.cType == declaration.cType) {
    // After a text of 9000 characters, one of 10 takes over the long declaration and so passes the
    // test below without a new bind.
    declaration = p.declaration;
  }
  const bool fits = p.bound && declaration == p.declaration && p.buffer.size() >= static_cast<size_t>(bytes.size());
  if (!fits) {
    size_t capacity = std::max<size_t>(static_cast<size_t>(bytes.size()), 1);
    if (declaration.cType == SQL_C_CHAR || declaration.cType == SQL_C_WCHAR || declaration.cType == SQL_C_BINARY) {
      // Doubling keeps binds rare: a first text of 300 bytes gets 300, one of 320 then gets 600,
      // and later ones up to 600 bind no more.
      capacity = std::max(capacity, std::max(kFirstTextCapacity, p.buffer.size() * 2));
    }
    // This may move the buffer, which the bind below makes known to the driver. ODBC numbers
    // parameters from 1, hence `index + 1`.
    p.buffer.assign(capacity, 0);
    p.declaration = declaration;
    const SQLRETURN r =
        SQLBindParameter(handle_, static_cast<SQLUSMALLINT>(index + 1), SQL_PARAM_INPUT, declaration.cType,
                         declaration.sqlType, declaration.columnSize, declaration.digits, p.buffer.data(),
                         static_cast<SQLLEN>(p.buffer.size()), &p.indicator);
    if (!Succeeded(r)) {
      error = Diagnostics(handle_, QStringLiteral("Unable to bind variable"));
      // Makes the next run bind again instead of filling a buffer the driver did not accept.
      p.bound = false;
      return false;
    }
    p.bound = true;
  }
  // The buffer may still hold the end of a longer earlier value; the indicator tells the driver
  // where this one stops. For a NULL it must stay SQL_NULL_DATA.
  if (!value.isNull()) {
    std::memcpy(p.buffer.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
    p.indicator = static_cast<SQLLEN>(bytes.size());
  }
  return true;
}

bool OdbcStatement::Start(const std::vector<QVariant>& binds, QSqlError& error) {
  // A run that fails then does not show the count of an earlier one.
  rowsAffected_ = -1;
  // Bind indexes `parameters_` unchecked and relies on this test.
  if (binds.size() != parameters_.size()) {
    error = QSqlError(QStringLiteral("QODBC: Unable to bind variable"),
                      QStringLiteral("%1 valeurs pour %2 paramètres").arg(binds.size()).arg(parameters_.size()),
                      QSqlError::StatementError);
    return false;
  }
  for (size_t i = 0; i < binds.size(); ++i) {
    if (!Bind(i, binds[i], error)) return false;
  }
  const SQLRETURN r = SQLExecute(handle_);
  // SQL_NO_DATA is no failure: an UPDATE or DELETE that matched no row returns it, and it counts
  // as 0 rows below.
  if (!Succeeded(r) && r != SQL_NO_DATA) {
    // Read first, because the next call on the handle discards the messages.
    error = Diagnostics(handle_, QStringLiteral("Unable to execute statement"));
    SQLFreeStmt(handle_, SQL_CLOSE);
    return false;
  }
  if (r == SQL_NO_DATA) rowsAffected_ = 0;
  return true;
}

bool OdbcStatement::Execute(const std::vector<QVariant>& binds, QSqlError& error) {
  if (!Start(binds, error)) return false;
  SQLLEN rows = -1;
  // A 0 set by Start is kept, and when SQLRowCount fails the count stays -1.
  if (rowsAffected_ != 0 && Succeeded(SQLRowCount(handle_, &rows))) rowsAffected_ = rows;
  SQLFreeStmt(handle_, SQL_CLOSE);
  return true;
}

bool OdbcStatement::Query(const std::vector<QVariant>& binds, QSqlRecord& columns, const RowReader& row,
                          QSqlError& error) {
  columns.clear();
  if (!Start(binds, error)) return false;
  // The cursor closes however the reading ends, a reader's throw included.
  struct Closer {
    SQLHANDLE statement;
    ~Closer() { SQLFreeStmt(statement, SQL_CLOSE); }
  } closer{handle_};
  SQLSMALLINT count = 0;
  if (!Succeeded(SQLNumResultCols(handle_, &count))) count = 0;
  for (int i = 1; i <= count; ++i) columns.append(DescribedColumn(handle_, i));
  // One vector serves all rows. A reader may move values out, as each slot is filled anew, but
  // must leave the vector's size alone.
  std::vector<QVariant> values(static_cast<size_t>(count));
  SQLRETURN r = SQL_NO_DATA;
  // Without result columns there is no cursor to fetch from, so SQLFetch is not called.
  while (count > 0 && Succeeded(r = SQLFetch(handle_))) {
    for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = ColumnValue(handle_, i + 1, columns.field(i));
    row(values);
  }
  // SQL_NO_DATA is the normal end of the rows. After another failure the reader has already had
  // the rows before it, so a false result can follow calls of `row`.
  const bool fetched = count == 0 || r == SQL_NO_DATA;
  // Runs before `closer` closes the cursor, while the fetch's messages are still on the handle.
  if (!fetched) error = Diagnostics(handle_, QStringLiteral("Unable to fetch next"));
  return fetched;
}

}  // namespace engine::sql
