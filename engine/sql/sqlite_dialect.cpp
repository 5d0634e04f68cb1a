// SQLite through QSQLITE.
//
// Parameter: DATABASE NAME, the path of the base file (created empty when
// missing, in a folder that must exist). SQLite keeps no date type: dates
// and date-times are the text "yyyy-MM-dd hh:mm:ss" (see sql_dialect.h),
// and the columns' declared types (DATE, TIMESTAMP...) tell how to read
// them back, for a table as for the result of any statement.
//
// Writes go in transactions (a run's, and its segments: sql_session.h);
// with the default journal each commit waits for the disk. The base is
// kept in write-ahead-log mode with normal synchronisation: a commit no
// longer waits for the disk, and the base stays whole after a crash, though
// the last commits before a power cut may be lost.
//
// A run holds the base with an exclusive lock on a file next to it (the
// base's name and "-import.lock"), which the system releases when the
// process ends. The wait on a base that another program is writing is
// bounded by the busy timeout.
#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/connection_params.h"
#include "engine/engine_error.h"
#include "engine/sql/sql_dialect.h"
#include "engine/sql/sql_session.h"
#include "engine/sql/sqlite_grouped_writer.h"
#include "platform/ansi_text.h"
#include "platform/exclusive_file_lock.h"
#include "platform/files.h"

namespace engine::sql {
namespace {

using platform::Ansi;

std::string BaseName(const std::string& table) {
  const size_t dot = table.find('.');
  return dot == std::string::npos ? table : table.substr(dot + 1);
}

// The statement QSQLITE runs for an executed query, when it exposes it.
sqlite3_stmt* StatementOf(const QSqlQuery& query) {
  const QVariant handle = query.result() ? query.result()->handle() : QVariant();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0) return nullptr;
  return *static_cast<sqlite3_stmt* const*>(handle.constData());
}

std::string PlainUpdate(const std::string& table, const std::vector<std::string>& setColumns,
                        const std::vector<std::string>& keyColumns) {
  std::string sql = "UPDATE " + table + " SET ";
  for (size_t i = 0; i < setColumns.size(); ++i) sql += (i == 0 ? "" : ", ") + setColumns[i] + " = ?";
  sql += " WHERE ";
  for (size_t i = 0; i < keyColumns.size(); ++i) sql += (i == 0 ? "" : " AND ") + keyColumns[i] + " = ?";
  return sql;
}

class SqliteDialect : public SqlDialect {
 public:
  std::string DriverName() const override { return "SQLITE"; }
  QString QtDriver() const override { return QStringLiteral("QSQLITE"); }

  std::string Configure(QSqlDatabase& db, const std::vector<std::string>& params) const override {
    const std::string path = ParamOrEmpty(params, "DATABASE NAME");
    if (path.empty()) {
      throw EngineError(Ansi("Le paramètre DATABASE NAME doit donner le fichier de la base SQLite"));
    }
    db.setDatabaseName(QString::fromStdString(path));  // a path: UTF-8
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLoginTimeoutSeconds * 1000));
    return "";
  }

  std::string ServerDescription(const std::vector<std::string>& params) const override {
    return Ansi("fichier ") + platform::Utf8ToAnsi(ParamOrEmpty(params, "DATABASE NAME"));  // the path shown
  }

  bool TryHoldBase(SqlSession& session,
                   std::unique_ptr<platform::ExclusiveFileLock>& fileLock) const override {
    const RowSet rows = session.Select("SELECT file FROM pragma_database_list WHERE name = 'main'", {});
    if (rows.rows.empty() || rows.rows[0][0].IsNull() || rows.rows[0][0].text().empty()) {
      return true;  // a base in memory: no one else can reach it
    }
    fileLock = platform::ExclusiveFileLock::TryAcquire(rows.rows[0][0].text() + "-import.lock");
    return fileLock != nullptr;
  }

  // SQLITE_BUSY: another connection kept the base locked past the busy timeout.
  bool IsTimeout(const QSqlError& error) const override {
    return error.nativeErrorCode() == QStringLiteral("5") ||
           error.databaseText().contains(QStringLiteral("database is locked"));
  }

  // QSQLITE fails on a prepared statement whose columns another connection
  // changed (a field added): such statements are prepared anew.
  std::string SchemaVersionStatement() const override { return "PRAGMA schema_version"; }

  std::vector<std::string> SessionSetup() const override {
    // A cache of 64 MB holds a large practice's tables through a group of
    // writes instead of spilling pages to the file within it. A statement
    // that writes many rows keeps the pages it may have to undo (its
    // statement journal) in memory rather than in a temporary file: a
    // grouped write wrote some 2 KB to such a file per row.
    return {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA cache_size=-65536",
            "PRAGMA temp_store=MEMORY"};
  }

  std::string ColumnType(const FieldDef& field) const override {
    switch (field.type) {
      case FieldType::Alpha: return "VARCHAR(" + std::to_string(field.size > 0 ? field.size : 255) + ")";
      case FieldType::Memo: return "TEXT";
      case FieldType::Short: return "SMALLINT";
      case FieldType::Long:
      case FieldType::AutoInc: return "INTEGER";
      case FieldType::Number: return "DOUBLE";
      case FieldType::Currency: return "CURRENCY";
      case FieldType::Bcd: return "NUMERIC";
      case FieldType::Logical: return "BOOLEAN";
      case FieldType::Date: return "DATE";
      case FieldType::Time: return "TIME";
      case FieldType::Timestamp: return "TIMESTAMP";
      case FieldType::Blob: return "BLOB";
      case FieldType::Bytes: return "BINARY(" + std::to_string(field.size) + ")";
    }
    return "TEXT";
  }

  // An AutoInc that is the whole key numbers the rows itself.
  std::string CreateTableStatement(const TableSchema& schema) const override {
    if (schema.keyFieldCount != 1 || schema.fields.empty() ||
        schema.fields[0].type != FieldType::AutoInc) {
      return SqlDialect::CreateTableStatement(schema);
    }
    std::string sql = "CREATE TABLE " + schema.name + " (" + schema.fields[0].name +
                      " INTEGER PRIMARY KEY AUTOINCREMENT";
    for (size_t i = 1; i < schema.fields.size(); ++i) {
      sql += ", " + schema.fields[i].name + " " + ColumnType(schema.fields[i]);
    }
    return sql + ")";
  }

  std::vector<std::string> TableNames(SqlSession& session) const override {
    RowSet rows = session.Select(
        "SELECT name FROM sqlite_master WHERE type = 'table'"
        " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
        {});
    std::vector<std::string> names;
    for (const auto& row : rows.rows) names.push_back(row[0].text());
    return names;
  }

  std::vector<FieldDef> TableFields(SqlSession& session, const std::string& table) const override {
    const QVariant name = platform::AnsiToQString(BaseName(table));
    RowSet rows = session.Select("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid", {name});
    RowSet sql = session.Select("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {name});
    const bool autoIncrement =
        !sql.rows.empty() &&
        platform::UpperAscii(sql.rows[0][0].text()).find("AUTOINCREMENT") != std::string::npos;
    std::vector<FieldDef> fields;
    for (const auto& row : rows.rows) {
      FieldDef def = FieldFromDeclaredType(row[0].text(), row[1].text());
      const bool key = !row[2].IsNull() && row[2].kind() == Value::Kind::Integer && row[2].integer() > 0;
      if (autoIncrement && key && def.type == FieldType::Long) def.type = FieldType::AutoInc;
      fields.push_back(std::move(def));
    }
    return fields;
  }

  std::vector<std::string> PrimaryKey(SqlSession& session, const std::string& table) const override {
    RowSet rows = session.Select("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk",
                                 {platform::AnsiToQString(BaseName(table))});
    std::vector<std::string> key;
    for (const auto& row : rows.rows) key.push_back(row[0].text());
    return key;
  }

  // The declared type of each column where there is one (a column of a
  // table), else what the value gives (an expression such as Count(*)).
  std::vector<FieldDef> ResultFields(const QSqlQuery& query) const override {
    std::vector<FieldDef> fields = SqlDialect::ResultFields(query);
    sqlite3_stmt* statement = StatementOf(query);
    if (statement == nullptr) return fields;
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
      const char* declared = sqlite3_column_decltype(statement, i);
      if (declared != nullptr) fields[i] = FieldFromDeclaredType(fields[i].name, declared);
    }
    return fields;
  }

  QVariant Bind(const Value& value, std::optional<FieldType> target) const override {
    switch (value.kind()) {
      case Value::Kind::Date: return QVariant(IsoDateTime(QDateTime(value.date(), QTime(0, 0), Qt::UTC)));
      case Value::Kind::Time: return QVariant(IsoTime(value.time()));
      case Value::Kind::DateTime: return QVariant(IsoDateTime(value.dateTime()));
      default: return SqlDialect::Bind(value, target);
    }
  }

  std::string SingleRowStatement(const std::string& verbAndTable, const std::string& table,
                                 const std::string& condition) const override {
    return verbAndTable + " WHERE rowid = (SELECT rowid FROM " + table + " WHERE " + condition +
           " LIMIT 1)";
  }

  // SQLite stores any value in any column: only the primary key and NOT
  // NULL refuse a row, unless the table declares more (checked on its text).
  std::optional<QueueableTable> QueueableFacts(SqlSession& session,
                                               const std::string& table) const override {
    if (table.empty() || table.front() == '"' || table.find('.') != std::string::npos) return std::nullopt;
    const QVariant name = platform::AnsiToQString(table);
    RowSet others = session.Select(
        "SELECT (SELECT count(*) FROM pragma_index_list(?) WHERE \"unique\" AND origin <> 'pk')"
        " + (SELECT count(*) FROM pragma_foreign_key_list(?))"
        " + (SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE),"
        " (SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE)",
        {name, name, name, name});
    if (others.rows.size() != 1 || others.rows[0][1].kind() != Value::Kind::Text) return std::nullopt;
    const std::string text = platform::UpperAscii(others.rows[0][1].text());
    for (const char* word : {"CHECK", "CONFLICT", "COLLATE", "DEFAULT", "GENERATED", "REFERENCES"}) {
      if (text.find(word) != std::string::npos) return std::nullopt;
    }
    if (others.rows[0][0].kind() != Value::Kind::Integer || others.rows[0][0].integer() != 0) {
      return std::nullopt;
    }
    RowSet columns = session.Select(
        "SELECT name, type, \"notnull\", pk, hidden FROM pragma_table_xinfo(?) ORDER BY cid", {name});
    QueueableTable facts;
    facts.checksValues = false;
    std::vector<std::pair<int64_t, int>> key;
    for (const auto& row : columns.rows) {
      if (row[4].kind() != Value::Kind::Integer || row[4].integer() != 0) return std::nullopt;
      QueueableColumn column;
      column.name = row[0].text();
      const FieldDef def = FieldFromDeclaredType(column.name, row[1].IsNull() ? "" : row[1].text());
      column.type = def.type;
      column.size = def.size;
      column.notNull = row[2].kind() == Value::Kind::Integer && row[2].integer() != 0;
      if (row[3].kind() == Value::Kind::Integer && row[3].integer() > 0) {
        key.emplace_back(row[3].integer(), static_cast<int>(facts.columns.size()));
      }
      facts.columns.push_back(std::move(column));
    }
    if (!SetQueueableKey(facts, std::move(key))) return std::nullopt;
    return facts;
  }

  std::string GroupedUpdateStatement(const std::string& table, const std::vector<std::string>& setColumns,
                                     const std::vector<std::string>& keyColumns,
                                     const std::vector<std::string>& casts, size_t rows) const override {
    // One row is a plain UPDATE, with its values in the same order: SQLite
    // would otherwise copy each value of the VALUES list into a table of
    // its own and out again, several times a large text's size.
    if (rows == 1) return PlainUpdate(table, setColumns, keyColumns);
    std::string row = "(";
    for (size_t i = 0; i < casts.size(); ++i) row += i == 0 ? "?" : ", ?";
    // SQLite names the columns of a VALUES list column1, column2...
    return GroupedUpdate(table, setColumns, keyColumns, row + ")", rows, "",
                         [](size_t i) { return "column" + std::to_string(i + 1); });
  }

  std::unique_ptr<GroupedWriter> MakeGroupedWriter(const QSqlDatabase& db) const override {
    return MakeSqliteGroupedWriter(db);
  }

  bool IsKeyViolation(const QSqlError& error) const override {
    const QString code = error.nativeErrorCode();
    return code == QStringLiteral("1555") || code == QStringLiteral("2067") ||
           error.databaseText().contains(QStringLiteral("UNIQUE constraint failed"));
  }
};

}  // namespace

std::unique_ptr<SqlDialect> MakeSqliteDialect() { return std::make_unique<SqliteDialect>(); }

}  // namespace engine::sql
