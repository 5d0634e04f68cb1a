// SQLite through QSQLITE.
//
// Parameter: DATABASE NAME, the path of the base file (created empty when
// missing, in a folder that must exist). SQLite keeps no date type: dates
// and date-times are the text "yyyy-MM-dd hh:mm:ss" (see sql_dialect.h),
// and the columns' declared types (DATE, TIMESTAMP...) tell how to read
// them back, for a table as for the result of any statement.
//
// Every row is written on its own, outside any transaction; with the
// default journal each such write waits for the disk (some 30 rows a
// second). The base is therefore kept in write-ahead-log mode with normal
// synchronisation: a write no longer waits for the disk, and the base stays
// whole after a crash, though the last writes before a power cut may be
// lost.
//
// A run holds the base with an exclusive lock on a file next to it (the
// base's name and "-import.lock"), which the system releases when the
// process ends. The wait on a base that another program is writing is
// bounded by the busy timeout.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <QSqlDriver>
#include <QSqlRecord>
#include <QSqlResult>

#include "engine/connection_params.h"
#include "engine/engine_error.h"
#include "engine/sql/sql_dialect.h"
#include "engine/sql/sql_session.h"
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

// Room for the UTF-8 bytes of a statement's texts, filled from the start;
// the bytes written stay where they are until the next Reset. Kept from one
// statement to the next: a buffer of a statement's size, taken and given
// back for each, made the allocator gather its free blocks each time.
class Utf8Texts {
 public:
  // Empties the room and makes it hold texts of `length` UTF-16
  // characters in all.
  void Reset(size_t length) {
    used_ = 0;
    if (3 * length + 1 > capacity_) {
      capacity_ = 3 * length + 1;
      bytes_.reset(new char[capacity_]);
    }
  }

  // The text's UTF-8 bytes, as SQLite would convert the UTF-16 text
  // itself: their start, with `length` set; null (nothing written) for a
  // text with a surrogate (none comes from a Windows-1252 text), left to
  // SQLite.
  const char* Add(const QString& text, size_t& length) {
    char* const start = bytes_.get() + used_;
    char* at = start;
    const ushort* chars = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
      const uint32_t c = chars[i];
      if (c < 0x80) {
        *at++ = static_cast<char>(c);
      } else if (c < 0x800) {
        *at++ = static_cast<char>(0xC0 | (c >> 6));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0xD800 || c > 0xDFFF) {
        *at++ = static_cast<char>(0xE0 | (c >> 12));
        *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        return nullptr;
      }
    }
    length = static_cast<size_t>(at - start);
    used_ += length;
    return start;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t capacity_ = 0;
  size_t used_ = 0;
};

// Binds `value` at `position` as QSQLITE binds it: NULL for a null value
// (a null text or byte array too), texts as UTF-16, integers and reals as
// such. False for a type it would bind otherwise. A text is bound as its
// UTF-8 bytes, kept in `utf8`, instead: the same text in the base's own
// encoding, which spares SQLite converting and copying each one.
bool BindAsQtSql(sqlite3_stmt* statement, int position, const QVariant& value, Utf8Texts& utf8) {
  if (value.isNull()) return sqlite3_bind_null(statement, position) == SQLITE_OK;
  switch (value.typeId()) {
    case QMetaType::QString: {
      const QString& text = *static_cast<const QString*>(value.constData());
      if (text.isNull()) return sqlite3_bind_null(statement, position) == SQLITE_OK;
      size_t length = 0;
      if (const char* bytes = utf8.Add(text, length)) {
        return sqlite3_bind_text(statement, position, bytes, static_cast<int>(length), SQLITE_STATIC) == SQLITE_OK;
      }
      return sqlite3_bind_text16(statement, position, text.utf16(), static_cast<int>(text.size() * sizeof(QChar)),
                                 SQLITE_STATIC) == SQLITE_OK;
    }
    case QMetaType::QByteArray: {
      const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
      if (bytes.isNull()) return sqlite3_bind_null(statement, position) == SQLITE_OK;
      return sqlite3_bind_blob(statement, position, bytes.constData(), static_cast<int>(bytes.size()),
                               SQLITE_STATIC) == SQLITE_OK;
    }
    case QMetaType::Int:
    case QMetaType::Bool: return sqlite3_bind_int(statement, position, value.toInt()) == SQLITE_OK;
    case QMetaType::LongLong: return sqlite3_bind_int64(statement, position, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double: return sqlite3_bind_double(statement, position, value.toDouble()) == SQLITE_OK;
    default: return false;
  }
}

// Binds `binds` to the prepared `statement` and runs it, its texts written
// into `utf8`; true when SQLite accepted it. A refused statement is undone
// by SQLite alone: the group it belongs to goes on.
bool RunBound(sqlite3_stmt* statement, const std::vector<QVariant>& binds, Utf8Texts& utf8) {
  if (sqlite3_bind_parameter_count(statement) != static_cast<int>(binds.size())) return false;
  sqlite3_reset(statement);
  size_t textLength = 0;
  for (const QVariant& value : binds) {
    if (value.typeId() == QMetaType::QString) textLength += static_cast<const QString*>(value.constData())->size();
  }
  utf8.Reset(textLength);
  bool bound = true;
  for (size_t i = 0; i < binds.size() && bound; ++i) {
    bound = BindAsQtSql(statement, static_cast<int>(i + 1), binds[i], utf8);
  }
  const bool done = bound && sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return done;
}

// The write queue's statements prepared by SQLite itself, with their '?'
// as they are.
class SqliteGroupedWriter : public GroupedWriter {
 public:
  explicit SqliteGroupedWriter(sqlite3* db) : db_(db) {}
  ~SqliteGroupedWriter() override { FinalizeAll(); }

  bool Run(const std::string& sql, const std::vector<QVariant>& binds) override {
    sqlite3_stmt* statement = Prepared(sql);
    return statement != nullptr && RunBound(statement, binds, utf8_);
  }
  bool RunsTransactionSteps() const override { return true; }
  bool RunStep(TransactionStep, const std::string& statement) override {
    return statement.empty() || sqlite3_exec(db_, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  // The queue's statement texts are few (a shape per table, its rows in
  // powers of two): more means texts that come and go, started again.
  static constexpr size_t kMaxStatements = 128;

  sqlite3_stmt* Prepared(const std::string& sql) {
    const auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second;
    if (statements_.size() >= kMaxStatements) FinalizeAll();
    const QByteArray text = platform::AnsiToQString(sql).toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &statement, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(statement);
      return nullptr;
    }
    statements_.emplace(sql, statement);
    return statement;
  }

  void FinalizeAll() {
    for (const auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    statements_.clear();
  }

  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  Utf8Texts utf8_;
};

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
    std::string row = "(";
    for (size_t i = 0; i < casts.size(); ++i) row += i == 0 ? "?" : ", ?";
    // SQLite names the columns of a VALUES list column1, column2...
    return GroupedUpdate(table, setColumns, keyColumns, row + ")", rows, "",
                         [](size_t i) { return "column" + std::to_string(i + 1); });
  }

  std::unique_ptr<GroupedWriter> MakeGroupedWriter(const QSqlDatabase& db) const override {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (connection == nullptr) return nullptr;
    return std::make_unique<SqliteGroupedWriter>(connection);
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
