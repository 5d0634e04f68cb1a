/*
 * Turns the driver's calls into SQL run through one shared session: the dialect quotes names and
 * supplies types and keys, while the session binds values and runs the text. Table opens and live
 * queries on a single table meet in OpenWritable, which pairs the rows read with the positions of
 * the key fields, so that the cursor can write back; other queries give read-only cursors. Names
 * are checked before they are quoted into SQL. Calls that change the schema finish by making the
 * session forget its statements, once the change has succeeded.
 */
#include "engine/sql/sql_connection.h"

#include <QRegularExpression>

#include "engine/engine_error.h"
#include "engine/sql/sql_cursor.h"
#include "engine/sql_text.h"
#include "platform/ansi_text.h"

namespace engine::sql {
namespace {

using platform::Ansi;

// Only the first dot splits, so at most one schema prefix passes: "dbo.T" is checked as "dbo" and
// "T", while "a.b.c" leaves "b.c" as the second part, which is no plain identifier.
bool IsPlainTableName(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return IsPlainIdentifier(name);
  return IsPlainIdentifier(std::string_view(name).substr(0, dot)) &&
         IsPlainIdentifier(std::string_view(name).substr(dot + 1));
}

// Hands its argument back so that the check can sit inside the expression that builds the SQL. The
// result refers to the caller's string and lives no longer than it does.
const std::string& CheckedTable(const std::string& name) {
  if (!IsPlainTableName(name)) {
    throw EngineError(Ansi("Nom de table incorrect : '") + name + "'", EngineErrorCode::TableNotFound);
  }
  return name;
}

const std::string& CheckedField(const std::string& name) {
  if (!IsPlainIdentifier(name)) throw EngineError(Ansi("Nom de champ incorrect : '") + name + "'");
  return name;
}

// Compares without regard to ASCII case and returns the first match, or -1 when no field has the
// name.
int FieldIndex(const std::vector<FieldDef>& fields, std::string_view name) {
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    if (platform::EqualsIgnoreAsciiCase(fields[i].name, name)) return i;
  }
  return -1;
}

// Statements after which prepared statements may no longer fit the schema.
bool ChangesSchema(const std::string& sql) {
  // Six characters are enough because all four verbs have six letters: " select * from T" gives
  // "SELECT". Anything else, such as a statement opening with WITH or a comment, counts as a
  // schema change, so a doubtful case only makes the session forget more than it had to.
  const std::string first = platform::UpperAscii(platform::Trim(sql).substr(0, 6));
  return first != "SELECT" && first != "INSERT" && first != "UPDATE" && first != "DELETE";
}

}  // namespace

std::string SingleTableOfSelectAll(const std::string& sql) {
  // Built once, on first use. After the table name only WHERE, ORDER BY or the end may follow, so
  // "SELECT * FROM A, B" and joins written after the table do not match, while "select * from s.T
  // where X = 1" gives "s.T".
  static const QRegularExpression pattern(
      QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)?))"
                     R"((?:\s+(?:WHERE|ORDER\s+BY)\b.*|\s*;?\s*)$)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  // Latin-1 turns each byte into one character, so accented text in a WHERE clause cannot fail to
  // decode; the captured name is plain ASCII by the pattern.
  const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(sql.data(), static_cast<qsizetype>(sql.size())));
  if (!match.hasMatch()) return "";
  return match.captured(1).toStdString();
}

SqlConnection::SqlConnection(std::shared_ptr<SqlSession> session) : session_(std::move(session)) {}

// Cursors hold the same session and may outlive the connection, so it is closed here explicitly
// instead of when its last holder goes.
SqlConnection::~SqlConnection() { session_->Close(); }

std::unique_ptr<Cursor> SqlConnection::OpenWritable(const std::string& table, const std::string& sql,
                                                    const std::vector<QVariant>& binds) {
  // Read before the statement runs: a table without fields raises here, and the declared fields
  // then go to Select with the statement.
  std::vector<FieldDef> fields = TableFields(table);
  RowSet rows = session_->Select(sql, binds, &fields);
  // With a different number of columns, a position in the table's fields no longer tells a column
  // of the result, so the rows are given read-only.
  if (rows.fields.size() != fields.size()) {
    return std::make_unique<SqlCursor>(session_, std::move(rows), std::nullopt);
  }
  WritableTable writable{table, {}};
  for (const std::string& keyField : session_->dialect().PrimaryKey(*session_, table)) {
    const int index = FieldIndex(fields, keyField);
    if (index >= 0) writable.keyFields.push_back(index);
  }
  return std::make_unique<SqlCursor>(session_, std::move(rows), std::move(writable));
}

std::unique_ptr<Cursor> SqlConnection::OpenTable(const std::string& name,
                                                 const std::string& indexFieldNames) {
  const SqlDialect& dialect = session_->dialect();
  const std::vector<FieldDef> fields = TableFields(CheckedTable(name));
  std::string order;
  size_t start = 0;
  // The bound is inclusive so that the last name, which has no ';' after it, is handled too.
  // "Code;Nom" takes 0 to 4, then 5 to 8, and stops at start 9; an empty list makes one pass and
  // adds nothing. Blank parts, as in "A;;B", are skipped.
  while (start <= indexFieldNames.size()) {
    size_t end = indexFieldNames.find(';', start);
    if (end == std::string::npos) end = indexFieldNames.size();
    const std::string field = platform::Trim(std::string_view(indexFieldNames).substr(start, end - start));
    start = end + 1;
    if (field.empty()) continue;
    const int index = FieldIndex(fields, CheckedField(field));
    if (index < 0) {
      throw EngineError(Ansi("Champ '") + field + Ansi("' non trouvé dans la table ") + name,
                        EngineErrorCode::FieldNotFound);
    }
    // The table's own spelling is quoted, not the caller's: the lookup ignores case, but a quoted
    // name may not.
    order += (order.empty() ? " ORDER BY " : ", ") + dialect.Quote(fields[index].name);
  }
  // Without requested fields the rows come in primary key order; a table with no key gets no ORDER
  // BY, and so whatever order the server gives.
  if (order.empty()) {
    for (const std::string& keyField : dialect.PrimaryKey(*session_, name)) {
      order += (order.empty() ? " ORDER BY " : ", ") + dialect.Quote(keyField);
    }
  }
  return OpenWritable(name, "SELECT * FROM " + dialect.Quote(name) + order, {});
}

void SqlConnection::EmptyTable(const std::string& name) {
  session_->Execute("DELETE FROM " + session_->dialect().Quote(CheckedTable(name)), {});
}

std::unique_ptr<Cursor> SqlConnection::OpenQuery(const std::string& sql, const ParamList& params,
                                                 bool live) {
  // Values and positional text are both derived from the same original statement, which keeps each
  // value in step with its placeholder.
  const std::vector<QVariant> binds = session_->BindParams(sql, params);
  const std::string positional = session_->PositionalSql(sql);
  // A live request on a statement that is not a plain single-table select is no error: it falls
  // through to a read-only cursor.
  if (live) {
    const std::string table = SingleTableOfSelectAll(sql);
    if (!table.empty()) return OpenWritable(table, positional, binds);
  }
  return std::make_unique<SqlCursor>(session_, session_->Select(positional, binds), std::nullopt);
}

int64_t SqlConnection::Execute(const std::string& sql, const ParamList& params) {
  const std::vector<QVariant> binds = session_->BindParams(sql, params);
  const int64_t changed = session_->Execute(session_->PositionalSql(sql), binds);
  if (ChangesSchema(sql)) session_->ForgetStatements();
  return changed;
}

std::vector<std::string> SqlConnection::TableNames() { return session_->dialect().TableNames(*session_); }

void SqlConnection::CreateTable(const TableSchema& schema) {
  // Called for its exception alone: a bad table or column name stops the creation before any
  // statement runs.
  CheckedTable(schema.name);
  for (const FieldDef& field : schema.fields) CheckedField(field.name);
  const SqlDialect& dialect = session_->dialect();
  session_->Execute(dialect.CreateTableStatement(schema), {});
  // Index names take the table name without its schema. When there is no dot, npos + 1 wraps to 0
  // and the whole name is kept.
  const std::string baseName = schema.name.substr(schema.name.find('.') + 1);
  for (size_t i = 0; i < schema.searchIndexes.size(); ++i) {
    std::string columns;
    for (const std::string& field : schema.searchIndexes[i]) {
      columns += (columns.empty() ? "" : ", ") + dialect.Quote(CheckedField(field));
    }
    // An empty list makes no index but keeps its number: if the second of three is empty, "dbo.T"
    // gets T_IX1 and T_IX3.
    if (columns.empty()) continue;
    session_->Execute("CREATE INDEX " + dialect.Quote(baseName + "_IX" + std::to_string(i + 1)) +
                          " ON " + dialect.Quote(schema.name) + " (" + columns + ")",
                      {});
  }
  session_->ForgetStatements();
}

void SqlConnection::AddField(const std::string& table, const FieldDef& field) {
  const SqlDialect& dialect = session_->dialect();
  session_->Execute("ALTER TABLE " + dialect.Quote(CheckedTable(table)) + " ADD " +
                        dialect.Quote(CheckedField(field.name)) + " " + dialect.ColumnType(field),
                    {});
  session_->ForgetStatements();
}

std::vector<FieldDef> SqlConnection::TableFields(const std::string& table) {
  std::vector<FieldDef> fields = session_->dialect().TableFields(*session_, CheckedTable(table));
  // An empty field list is how a missing table shows here, so callers can count on at least one
  // field.
  if (fields.empty()) {
    throw EngineError(Ansi("La table ") + table + Ansi(" n'existe pas"), EngineErrorCode::TableNotFound);
  }
  return fields;
}

bool SqlConnection::AcceptsAnyText(const std::string& table, const std::string& column) {
  return session_->AcceptsAnyText(CheckedTable(table), column);
}

void SqlConnection::Flush() { session_->Flush(); }

void SqlConnection::BeginRun() { session_->BeginRun(); }

void SqlConnection::CommitRun() { session_->CommitRun(); }

bool SqlConnection::RollbackRun() { return session_->RollbackRun(); }

bool SqlConnection::TryHoldBase() { return session_->TryHoldBase(); }

void SqlConnection::ReleaseBase() { session_->ReleaseBase(); }

}  // namespace engine::sql
