#include "engine/sql/postgresql_grouped_writer.h"

#include <libpq-fe.h>

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QUuid>
#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ansi_text.h"

namespace engine::sql {
namespace {

// Whether QtSql takes the value for NULL when it binds it: a null variant,
// or a null text, byte array, date, time, date-time or identifier.
bool IsNullForQtSql(const QVariant& value) {
  if (value.isNull()) return true;
  switch (value.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate*>(value.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime*>(value.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime*>(value.constData())->isNull();
    case QMetaType::QUuid: return static_cast<const QUuid*>(value.constData())->isNull();
    default: return false;
  }
}

// The statement with its '?' as $1, $2... ('?' inside quotes left alone).
std::string NumberedPlaceholders(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() * 2);
  char quote = 0;
  int count = 0;
  for (char c : sql) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?') {
      out += '$' + std::to_string(++count);
      continue;
    }
    out += c;
  }
  return out;
}

// Appends `text` to a row of COPY's text format: a backslash, a tab, a
// line feed and a carriage return escaped, every other byte as it is.
void AppendCopyText(const QByteArray& text, std::string& row) {
  for (const char c : text) {
    switch (c) {
      case '\\': row += "\\\\"; break;
      case '\t': row += "\\t"; break;
      case '\n': row += "\\n"; break;
      case '\r': row += "\\r"; break;
      default: row += c;
    }
  }
}

// Whether `literal`, as QPSQL writes a number or a truth value, is also
// how COPY's text format reads that value.
bool IsPlainLiteral(const QString& literal) {
  if (literal.compare(u"true", Qt::CaseInsensitive) == 0 || literal.compare(u"false", Qt::CaseInsensitive) == 0) {
    return true;
  }
  if (literal.isEmpty()) return false;
  for (const QChar c : literal) {
    if (!c.isDigit() && c != u'-' && c != u'+' && c != u'.' && c != u'e' && c != u'E') return false;
  }
  return true;
}

// Inserts go in a COPY (text format), which the server reads without
// parsing or planning a statement; updates and the queue's own statements
// in an EXECUTE (see the header).
class PostgreSqlGroupedWriter : public GroupedWriter {
 public:
  PostgreSqlGroupedWriter(PGconn* connection, const QSqlDriver* driver) : connection_(connection), driver_(driver) {}

  bool Run(const std::string& sql, const std::vector<QVariant>& binds) override {
    if (binds.empty()) return Succeeded(PQexec(connection_, platform::AnsiToQString(sql).toUtf8().constData()));
    const std::string* name = Prepared(sql);
    if (name == nullptr) return false;
    std::string execute = "EXECUTE " + *name;
    QSqlField field;
    for (size_t i = 0; i < binds.size(); ++i) {
      field.setMetaType(binds[i].metaType());
      if (IsNullForQtSql(binds[i])) {
        field.clear();
      } else {
        field.setValue(binds[i]);
      }
      execute += i == 0 ? " (" : ", ";
      execute += driver_->formatValue(field).toStdString();
    }
    execute += ')';
    return Succeeded(PQexec(connection_, execute.c_str()));
  }

  bool Write(const RowGroup& group) override {
    if (group.kind != RowGroup::Kind::Insert || !CopyRows(group)) return Run(group.sql, group.values);
    return Copied(group);
  }

  bool RefusalAbortsTransaction() const override { return true; }

 private:
  // The group's rows in COPY's text format into `rows_`; false when a value
  // is one COPY cannot carry as the EXECUTE's literal would.
  bool CopyRows(const RowGroup& group) {
    rows_.clear();
    const size_t width = group.columns.size();
    if (width == 0 || group.values.size() != group.rows * width) return false;
    for (size_t i = 0; i < group.values.size(); ++i) {
      if (!AppendCopyValue(group.values[i])) return false;
      rows_ += (i + 1) % width == 0 ? '\n' : '\t';
    }
    return true;
  }

  // Appends the value as COPY's text format gives the server the value
  // that QPSQL's literal for it gives: "\N" for what QtSql takes for NULL,
  // a text as its characters (empty stays empty), a number or a truth value
  // as the literal's own text. False for a text with a NUL (the literal
  // would end there) and for any other type.
  bool AppendCopyValue(const QVariant& value) {
    if (IsNullForQtSql(value)) {
      rows_ += "\\N";
      return true;
    }
    switch (value.typeId()) {
      case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(value.constData());
        if (text.contains(QChar(u'\0'))) return false;
        AppendCopyText(text.toUtf8(), rows_);
        return true;
      }
      case QMetaType::Int:
      case QMetaType::LongLong: rows_ += std::to_string(value.toLongLong()); return true;
      case QMetaType::Double:
      case QMetaType::Bool: {
        field_.setMetaType(value.metaType());
        field_.setValue(value);
        const QString literal = driver_->formatValue(field_);
        if (!IsPlainLiteral(literal)) return false;
        rows_ += literal.toStdString();
        return true;
      }
      default: return false;
    }
  }

  // Sends `rows_` in a COPY into the group's table and columns; true when
  // the server took every row.
  bool Copied(const RowGroup& group) {
    std::string columns;
    for (const std::string& column : group.columns) columns += (columns.empty() ? "" : ", ") + column;
    const QByteArray copy = platform::AnsiToQString("COPY " + group.table + " (" + columns + ") FROM STDIN").toUtf8();
    PGresult* started = PQexec(connection_, copy.constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying) return false;
    const bool sent = PQputCopyData(connection_, rows_.data(), static_cast<int>(rows_.size())) == 1;
    // Ended either way, so that the connection leaves the COPY.
    const bool ended = PQputCopyEnd(connection_, sent ? nullptr : "interrompu") == 1;
    bool accepted = sent && ended;
    while (PGresult* result = PQgetResult(connection_)) {
      if (PQresultStatus(result) != PGRES_COMMAND_OK) accepted = false;
      PQclear(result);
    }
    return accepted;
  }

  static bool Succeeded(PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }

  const std::string* Prepared(const std::string& sql) {
    const auto found = names_.find(sql);
    if (found != names_.end()) return &found->second;
    static std::atomic<unsigned> counter{0};
    std::string name = "qnimport_grouped_" + std::to_string(++counter);
    const QByteArray text = platform::AnsiToQString(sql).toUtf8();
    const std::string prepare = "PREPARE " + name + " AS " + NumberedPlaceholders(text.toStdString());
    if (!Succeeded(PQexec(connection_, prepare.c_str()))) return nullptr;
    return &names_.emplace(sql, std::move(name)).first->second;
  }

  PGconn* connection_;
  const QSqlDriver* driver_;
  std::unordered_map<std::string, std::string> names_;
  std::string rows_;  // kept from one COPY to the next
  QSqlField field_;
};

}  // namespace

std::unique_ptr<GroupedWriter> MakePostgreSqlGroupedWriter(const QSqlDatabase& db) {
  if (db.driver() == nullptr) return nullptr;
  const QVariant handle = db.driver()->handle();
  // QPSQL names the handle's type after libpq's struct.
  if (!handle.isValid() ||
      (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)) {
    return nullptr;
  }
  PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
  if (connection == nullptr) return nullptr;
  return std::make_unique<PostgreSqlGroupedWriter>(connection, db.driver());
}

}  // namespace engine::sql
