/*
 * Turns the columns and the current row of an executed ODBC statement into Qt fields and variants.
 * DescribedColumn maps the driver's SQL type to a Qt metatype, and ColumnValue later picks the C
 * type to fetch from that metatype alone, so the two switches have to change together. Numbers,
 * dates and times are fetched in one call into a fixed structure, texts and bytes in pieces until
 * the value ends.
 */
#include "engine/sql/odbc_rows.h"

#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <vector>

namespace engine::sql {
namespace {

bool Succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// The longest piece of a long value read at once.
constexpr SQLLEN kLongestPiece = 65536;

QMetaType TypeOfColumn(SQLSMALLINT sqlType, bool isSigned) {
  switch (sqlType) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_DOUBLE: return QMetaType(QMetaType::Double);
    case SQL_REAL: return QMetaType(QMetaType::Float);
    case SQL_SMALLINT: return QMetaType(isSigned ? QMetaType::Short : QMetaType::UShort);
    case SQL_INTEGER:
    case SQL_BIT: return QMetaType(isSigned ? QMetaType::Int : QMetaType::UInt);
    case SQL_TINYINT: return QMetaType(QMetaType::UInt);
    case SQL_BIGINT: return QMetaType(isSigned ? QMetaType::LongLong : QMetaType::ULongLong);
    case SQL_DATE:
    case SQL_TYPE_DATE: return QMetaType(QMetaType::QDate);
    case -154:  // the server's own TIME
    case SQL_TIME:
    case SQL_TYPE_TIME: return QMetaType(QMetaType::QTime);
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID: return QMetaType(QMetaType::QString);
    // Binary columns and types not listed above are fetched as raw bytes, with no conversion to
    // text asked of the driver.
    default: return QMetaType(QMetaType::QByteArray);
  }
}

// A text or bytes value, read piece by piece; `text`: as text, which the
// driver ends with a NUL in each piece. False for NULL or when the driver
// failed to hand it over.
bool LongData(SQLHANDLE statement, SQLUSMALLINT column, const QSqlField& info, bool text, QByteArray& value) {
  // A column of 50 gives a first piece of 51 bytes, one more for the NUL; an unknown size (-1)
  // starts at 256.
  SQLLEN pieceSize = info.length() <= 0 ? 256 : std::min<SQLLEN>(info.length() + 1, kLongestPiece);
  std::vector<char> piece;
  while (true) {
    piece.resize(static_cast<size_t>(pieceSize));
    SQLLEN length = 0;
    const SQLRETURN r =
        SQLGetData(statement, column, text ? SQL_C_CHAR : SQL_C_BINARY, piece.data(), pieceSize, &length);
    // The value ended with the previous piece, so what was appended is complete.
    if (r == SQL_NO_DATA) return true;
    // Callers drop `value` on false, pieces already appended included.
    if (!Succeeded(r) || length == SQL_NULL_DATA) return false;
    const SQLLEN room = text ? pieceSize - 1 : pieceSize;
    // SQL_SUCCESS_WITH_INFO also comes with other warnings, so the length decides whether a rest
    // remains. A text of 120 bytes read into 51 reports 120, above the room of 50: 50 bytes are
    // appended, and the next call reports the remaining 70, which fit.
    const bool more = r == SQL_SUCCESS_WITH_INFO && (length == SQL_NO_TOTAL || length > room);
    value.append(piece.data(), static_cast<qsizetype>(more ? room : std::min(length, room)));
    if (!more) return true;
    pieceSize = kLongestPiece;
  }
}

template <typename Number>
QVariant NumberData(SQLHANDLE statement, SQLUSMALLINT column, SQLSMALLINT cType) {
  Number number{};
  SQLLEN length = 0;
  // A failed read gives an invalid variant, a NULL a null one of the number's type; isNull() is
  // true for both.
  if (!Succeeded(SQLGetData(statement, column, cType, &number, sizeof number, &length))) return QVariant();
  if (length == SQL_NULL_DATA) return QVariant(QMetaType::fromType<Number>());
  return QVariant::fromValue(number);
}

}  // namespace

QSqlField DescribedColumn(void* statement, int column) {
  SQLWCHAR name[256];
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;
  SQLSMALLINT scale = 0;
  SQLSMALLINT nullable = 0;
  // Only plain success counts: a name cut to fit the buffer comes with SQL_SUCCESS_WITH_INFO and
  // gives the empty field too, whose unknown type ColumnValue reads as text.
  if (SQLDescribeColW(statement, static_cast<SQLUSMALLINT>(column), name, 256, &nameLength, &sqlType, &size, &scale,
                      &nullable) != SQL_SUCCESS) {
    return QSqlField();
  }
  // Preset so that a column whose sign the driver does not report counts as signed.
  SQLLEN unsignedFlag = SQL_FALSE;
  SQLColAttributeW(statement, static_cast<SQLUSMALLINT>(column), SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &unsignedFlag);
  // Keeps the name within the buffer's 256 units whatever length the driver gives; an ending NUL
  // counted in it is then taken off.
  qsizetype length = std::clamp<qsizetype>(nameLength, 0, 256);
  if (length > 0 && name[length - 1] == 0) --length;
  QSqlField field(QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length),
                  TypeOfColumn(sqlType, unsignedFlag == SQL_FALSE));
  field.setSqlType(sqlType);
  // A size of 0 means unknown, which QSqlField writes as -1 and LongData answers with its 256-byte
  // first piece.
  field.setLength(size == 0 ? -1 : static_cast<int>(size));
  field.setPrecision(scale == 0 ? -1 : scale);
  // SQL_NULLABLE_UNKNOWN matches neither test and leaves the required status unknown.
  if (nullable == SQL_NO_NULLS) field.setRequired(true);
  if (nullable == SQL_NULLABLE) field.setRequired(false);
  return field;
}

QVariant ColumnValue(void* statement, int columnNumber, const QSqlField& info) {
  const auto column = static_cast<SQLUSMALLINT>(columnNumber);
  SQLLEN length = 0;
  switch (info.metaType().id()) {
    case QMetaType::LongLong: return NumberData<qlonglong>(statement, column, SQL_C_SBIGINT);
    case QMetaType::ULongLong: return NumberData<qulonglong>(statement, column, SQL_C_UBIGINT);
    // The value can be wider than the field says: a SMALLINT described as Short comes back as an
    // int.
    case QMetaType::Int:
    case QMetaType::Short: return NumberData<int>(statement, column, SQL_C_SLONG);
    case QMetaType::UInt:
    case QMetaType::UShort: return NumberData<uint>(statement, column, SQL_C_ULONG);
    case QMetaType::Double: return NumberData<double>(statement, column, SQL_C_DOUBLE);
    case QMetaType::QDate: {
      DATE_STRUCT d{};
      if (!Succeeded(SQLGetData(statement, column, SQL_C_DATE, &d, 0, &length)) || length == SQL_NULL_DATA) {
        return QVariant(QMetaType::fromType<QDate>());
      }
      return QVariant(QDate(d.year, d.month, d.day));
    }
    case QMetaType::QTime: {
      TIME_STRUCT t{};
      if (!Succeeded(SQLGetData(statement, column, SQL_C_TIME, &t, 0, &length)) || length == SQL_NULL_DATA) {
        return QVariant(QMetaType::fromType<QTime>());
      }
      return QVariant(QTime(t.hour, t.minute, t.second));
    }
    case QMetaType::QDateTime: {
      TIMESTAMP_STRUCT t{};
      if (!Succeeded(SQLGetData(statement, column, SQL_C_TIMESTAMP, &t, 0, &length)) || length == SQL_NULL_DATA) {
        return QVariant(QMetaType::fromType<QDateTime>());
      }
      // The fraction counts nanoseconds and QTime keeps milliseconds: 123456700 gives 123, the
      // rest is dropped.
      return QVariant(QDateTime(QDate(t.year, t.month, t.day),
                                QTime(t.hour, t.minute, t.second, static_cast<int>(t.fraction / 1000000))));
    }
    case QMetaType::QByteArray: {
      QByteArray bytes;
      if (!LongData(statement, column, info, false, bytes)) return QVariant(QMetaType::fromType<QByteArray>());
      return bytes;
    }
    default: {
      // Texts, and what has no type of its own here (REAL), as text.
      QByteArray bytes;
      if (!LongData(statement, column, info, true, bytes)) return QVariant();
      if (bytes.endsWith('\0')) bytes.chop(1);
      return QString::fromUtf8(bytes);
    }
  }
}

}  // namespace engine::sql
