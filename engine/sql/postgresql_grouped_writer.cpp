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

  bool RefusalAbortsTransaction() const override { return true; }

 private:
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
