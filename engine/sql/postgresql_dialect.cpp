// PostgreSQL through QPSQL, or through QODBC and psqlODBC when the
// parameter ODBC DRIVER names the ODBC driver ("PostgreSQL Unicode").
//
// Parameters: HOST (or SERVER NAME), PORT, DATABASE NAME, USER NAME,
// PASSWORD. Tables and fields are created with unquoted names, which the
// server folds to lower case: a statement then finds them whatever case it
// writes them in. The names the server gives back in lower case are shown in
// upper case, as the base's schema writes them.
//
// Waits are bounded: the login by connect_timeout, each statement by the
// server's statement_timeout, and a server that is gone by TCP keepalives
// and tcp_user_timeout (the client notices within a minute or so). A run
// holds the base with a session-level advisory lock, which outlives the
// transactions its writes are grouped in and goes with the connection.

#include <QSqlDriver>
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "engine/connection_params.h"
#include "engine/engine_error.h"
#include "engine/sql/odbc_connection_string.h"
#include "engine/sql/odbc_grouped_writer.h"
#include "engine/sql/postgresql_grouped_writer.h"
#include "engine/sql/sql_dialect.h"
#include "engine/sql/sql_session.h"
#include "platform/ansi_text.h"
#include "platform/number_text.h"

namespace engine::sql {
namespace {

using platform::Ansi;

// Schema (empty: the current one) and table of a name, as the server folds
// them.
std::pair<std::string, std::string> SplitFolded(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) {
    // Only A to Z are folded; accented characters keep their bytes.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // "Stock.Items" gives {"stock", "items"}, while "Items" gives an empty schema and "items".
  const size_t dot = lower.find('.');
  if (dot == std::string::npos) return {"", lower};
  return {lower.substr(0, dot), lower.substr(dot + 1)};
}

// The advisory lock of a base: this program's class, and the schema its
// tables live in (advisory locks are per database already).
constexpr const char* kBaseLockKey = "1903324529, hashtext(current_schema())";

// Returns the SQL test for a schema and appends its bind value when there is one. Placeholders are
// filled by position, so this must be called before the values of later placeholders are pushed.
// With no schema the test uses current_schema() and binds is left as it was.
std::string SchemaCondition(const std::string& column, const std::string& schema,
                            std::vector<QVariant>& binds) {
  if (schema.empty()) return column + " = current_schema()";
  binds.push_back(platform::AnsiToQString(schema));
  return column + " = ?";
}

class PostgreSqlDialect : public SqlDialect {
 public:
  explicit PostgreSqlDialect(bool throughOdbc) : odbc_(throughOdbc) {}

  std::string DriverName() const override { return "POSTGRESQL"; }
  QString QtDriver() const override { return odbc_ ? QStringLiteral("QODBC") : QStringLiteral("QPSQL"); }

  // Fills in the settings of db and returns the password apart from them. HOST wins over SERVER
  // NAME, and when both are empty the host is left unset, so that libpq falls back on its own
  // default.
  std::string Configure(QSqlDatabase& db, const std::vector<std::string>& params) const override {
    if (odbc_) return ConfigureOdbc(db, params);
    std::string host = ParamOrEmpty(params, "HOST");
    if (host.empty()) host = ParamOrEmpty(params, "SERVER NAME");
    if (!host.empty()) db.setHostName(platform::AnsiToQString(host));
    const std::string port = platform::Trim(ParamOrEmpty(params, "PORT"));
    if (!port.empty()) {
      int64_t number = 0;
      // Only whole numbers from 1 to 65535 pass: "0", "70000" and "abc" each raise EngineError. A
      // blank port never gets here and leaves the driver's default in place.
      if (!platform::TryTextToInteger(port, number) || number <= 0 || number > 65535) {
        throw EngineError(Ansi("Le port ") + port + Ansi(" du serveur PostgreSQL n'est pas correct"));
      }
      db.setPort(static_cast<int>(number));
    }
    db.setDatabaseName(platform::AnsiToQString(ParamOrEmpty(params, "DATABASE NAME")));
    db.setUserName(platform::AnsiToQString(ParamOrEmpty(params, "USER NAME")));
    const std::string password = ParamOrEmpty(params, "PASSWORD");
    db.setPassword(platform::AnsiToQString(password));
    // The first keepalive probe goes out after 20 idle seconds and 3 unanswered probes, 10 seconds
    // apart, end the connection: about 20 + 3 * 10 = 50 seconds. tcp_user_timeout covers the other
    // case, data sent but not acknowledged, and is counted in milliseconds, hence the factor of
    // 1000.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=20;"
                                        "keepalives_interval=10;keepalives_count=3;"
                                        "tcp_user_timeout=%2")
                             .arg(kLoginTimeoutSeconds)
                             .arg(kStatementTimeoutSeconds * 1000));
    return password;
  }

  // The same settings as an ODBC connection string; libpq's own options go
  // through as pqopt.
  std::string ConfigureOdbc(QSqlDatabase& db, const std::vector<std::string>& params) const {
    std::string host = ParamOrEmpty(params, "HOST");
    if (host.empty()) host = ParamOrEmpty(params, "SERVER NAME");
    std::string password = ParamOrEmpty(params, "PASSWORD");
    std::string text = "DRIVER={" + ParamOrEmpty(params, "ODBC DRIVER") + "};";
    // Empty values are left out, so that the driver's defaults apply instead of a blank setting.
    // The others are quoted where needed: a password a;b is written PWD={a;b}; and cannot start a
    // new attribute.
    const auto add = [&text](const char* attribute, const std::string& value) {
      if (!value.empty()) text += std::string(attribute) + "=" + OdbcAttributeValue(value) + ";";
    };
    add("Server", host);
    add("Port", platform::Trim(ParamOrEmpty(params, "PORT")));
    add("Database", ParamOrEmpty(params, "DATABASE NAME"));
    add("UID", ParamOrEmpty(params, "USER NAME"));
    add("PWD", password);
    text += "BoolsAsChar=0;pqopt={keepalives=1 keepalives_idle=20 keepalives_interval=10 "
            "keepalives_count=3 tcp_user_timeout=" + std::to_string(kStatementTimeoutSeconds * 1000) + "};";
    // QODBC takes a database name containing DRIVER= as a complete connection string, which is why
    // the host, user and password are not set on db one by one.
    db.setDatabaseName(platform::AnsiToQString(text));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(kLoginTimeoutSeconds));
    // The assembled text carries the password, so it is wiped as soon as db has been given the
    // settings.
    Wipe(text);
    return password;
  }

  std::vector<std::string> SessionSetup() const override {
    // PostgreSQL reads a bare number here as milliseconds. The setting belongs to the session, so
    // each new connection needs it again.
    return {"SET statement_timeout = " + std::to_string(kStatementTimeoutSeconds * 1000)};
  }

  // Made for messages, so it carries neither user name nor password. HOST db1, PORT 5433 and
  // DATABASE NAME stock give "serveur db1:5433, base stock"; without any host, "localhost" is
  // shown.
  std::string ServerDescription(const std::vector<std::string>& params) const override {
    std::string host = ParamOrEmpty(params, "HOST");
    if (host.empty()) host = ParamOrEmpty(params, "SERVER NAME");
    if (host.empty()) host = "localhost";
    const std::string port = platform::Trim(ParamOrEmpty(params, "PORT"));
    if (!port.empty()) host += ":" + port;
    return Ansi("serveur ") + host + ", base " + ParamOrEmpty(params, "DATABASE NAME");
  }

  // pg_try_advisory_lock answers at once instead of waiting, so a base held by another connection
  // gives false, as does an empty or null result. The file lock argument stays untouched because
  // the server keeps the lock. PostgreSQL counts repeated locks within one session, so each
  // success needs its own ReleaseBase.
  bool TryHoldBase(SqlSession& session, std::unique_ptr<platform::ExclusiveFileLock>&) const override {
    // A number rather than a boolean, which each driver hands back its own way.
    const RowSet rows = session.Select(
        std::string("SELECT CASE WHEN pg_try_advisory_lock(") + kBaseLockKey + ") THEN 1 ELSE 0 END", {});
    return !rows.rows.empty() && !rows.rows[0][0].IsNull() && ValueInteger(rows.rows[0][0]) == 1;
  }

  // Must run on the session that took the lock and under the same current schema: the key is
  // hashed from that schema, and PostgreSQL lets a session release only the locks it holds itself.
  void ReleaseBase(SqlSession& session) const override {
    session.Select(std::string("SELECT pg_advisory_unlock(") + kBaseLockKey + ")", {});
  }

  // 57014: the statement timeout; 55P03: a lock not granted in time; no
  // code: the connection was lost (the keepalives gave up on the server).
  bool IsTimeout(const QSqlError& error) const override {
    const QString code = error.nativeErrorCode();
    if (code == QStringLiteral("57014") || code == QStringLiteral("55P03")) return true;
    // Without a telling code the message has to decide. The server's and the driver's texts are
    // joined because the phrase may stand in either of them.
    const QString text = error.databaseText() + u' ' + error.driverText();
    return text.contains(QStringLiteral("statement timeout"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("lock timeout"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("timed out"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("timeout expired"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("server closed the connection"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("no connection to the server"), Qt::CaseInsensitive);
  }

  std::string ColumnType(const FieldDef& field) const override {
    switch (field.type) {
      // A size of zero or less becomes 255, since the server refuses VARCHAR(0).
      case FieldType::Alpha: return "VARCHAR(" + std::to_string(field.size > 0 ? field.size : 255) + ")";
      case FieldType::Memo: return "TEXT";
      case FieldType::Short: return "SMALLINT";
      case FieldType::Long: return "INTEGER";
      // SERIAL makes an integer column whose default calls nextval, and TableFields relies on that
      // default to report the field as AutoInc again.
      case FieldType::AutoInc: return "SERIAL";
      case FieldType::Number: return "DOUBLE PRECISION";
      // TableFields recognises exactly this precision and scale as Currency, so the two must
      // change together. The NUMERIC(32,8) of a Bcd field is read back as Number.
      case FieldType::Currency: return "NUMERIC(19,4)";
      case FieldType::Bcd: return "NUMERIC(32,8)";
      case FieldType::Logical: return "BOOLEAN";
      case FieldType::Date: return "DATE";
      case FieldType::Time: return "TIME";
      case FieldType::Timestamp: return "TIMESTAMP";
      case FieldType::Blob:
      case FieldType::Bytes: return "BYTEA";
    }
    return "TEXT";
  }

  // A name holding an upper-case letter must have been created in quotes, so its case matters and
  // is kept: "Client" stays "Client", while "client" is shown as "CLIENT".
  std::string ReportedName(const QString& name) const override {
    if (name != name.toLower()) return platform::QStringToAnsi(name);
    return platform::UpperAscii(platform::QStringToAnsi(name));
  }

  std::vector<std::string> TableNames(SqlSession& session) const override {
    // The BASE TABLE condition leaves out views, and tables of schemas other than the current one
    // are not listed.
    RowSet rows = session.Select(
        "SELECT table_name FROM information_schema.tables"
        " WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"
        " ORDER BY table_name",
        {});
    std::vector<std::string> names;
    for (const auto& row : rows.rows) {
      names.push_back(ReportedName(platform::AnsiToQString(row[0].text())));
    }
    return names;
  }

  // Reads the columns in table order and maps the server's type names back to field types. A table
  // that is not found gives an empty list and no error here; SqlConnection::TableFields turns that
  // into TableNotFound.
  std::vector<FieldDef> TableFields(SqlSession& session, const std::string& table) const override {
    auto [schema, name] = SplitFolded(table);
    std::vector<QVariant> binds;
    const std::string schemaCondition = SchemaCondition("table_schema", schema, binds);
    // Pushed after the schema's value, because the table's placeholder comes second in the
    // statement.
    binds.push_back(platform::AnsiToQString(name));
    RowSet rows = session.Select(
        "SELECT column_name, data_type, character_maximum_length, numeric_precision,"
        " numeric_scale, column_default FROM information_schema.columns"
        " WHERE " + schemaCondition + " AND table_name = ? ORDER BY ordinal_position",
        binds);
    std::vector<FieldDef> fields;
    for (const auto& row : rows.rows) {
      FieldDef def;
      def.name = ReportedName(platform::AnsiToQString(row[0].text()));
      const std::string type = row[1].text();
      // The server gives null for a type without a length limit. The 0 used instead makes an
      // unlimited VARCHAR a Memo, while VARCHAR(20) becomes an Alpha of size 20.
      const int length = row[2].IsNull() ? 0 : static_cast<int>(ValueInteger(row[2]));
      if (type == "character varying" || type == "character") {
        def.type = length > 0 ? FieldType::Alpha : FieldType::Memo;
        def.size = length;
      } else if (type == "smallint") {
        def.type = FieldType::Short;
      } else if (type == "integer" || type == "bigint") {
        // Searching backwards from position 0 tests the beginning only, so a default that merely
        // mentions nextval( further on does not count. Both integer and bigint can be AutoInc.
        const bool serial = !row[5].IsNull() && row[5].text().rfind("nextval(", 0) == 0;
        def.type = serial ? FieldType::AutoInc : FieldType::Long;
      } else if (type == "double precision" || type == "real") {
        def.type = FieldType::Number;
      } else if (type == "numeric") {
        // A NUMERIC declared without precision has null in both columns and counts as Number, like
        // any other precision and scale than 19 and 4.
        const bool money = !row[3].IsNull() && ValueInteger(row[3]) == 19 && !row[4].IsNull() &&
                           ValueInteger(row[4]) == 4;
        def.type = money ? FieldType::Currency : FieldType::Number;
      } else if (type == "money") {
        def.type = FieldType::Currency;
      } else if (type == "boolean") {
        def.type = FieldType::Logical;
      } else if (type == "date") {
        // The space after "time" matters: it admits "time without time zone" but not "timestamp
        // without time zone", which the next branch takes.
        def.type = FieldType::Date;
      } else if (type.rfind("time ", 0) == 0) {
        def.type = FieldType::Time;
      } else if (type.rfind("timestamp", 0) == 0) {
        def.type = FieldType::Timestamp;
      } else if (type == "bytea") {
        def.type = FieldType::Blob;
      } else {
        // Takes "text" and also types with no counterpart here, such as uuid or json.
        def.type = FieldType::Memo;
      }
      fields.push_back(std::move(def));
    }
    return fields;
  }

  // Gives the key's columns in key order, which may differ from table order, and an empty list
  // when there is no primary key. The join compares table names as well because PostgreSQL does
  // not keep constraint names unique within a schema.
  std::vector<std::string> PrimaryKey(SqlSession& session, const std::string& table) const override {
    auto [schema, name] = SplitFolded(table);
    std::vector<QVariant> binds;
    const std::string schemaCondition = SchemaCondition("c.table_schema", schema, binds);
    binds.push_back(platform::AnsiToQString(name));
    RowSet rows = session.Select(
        "SELECT k.column_name FROM information_schema.table_constraints c"
        " JOIN information_schema.key_column_usage k"
        " ON k.constraint_schema = c.constraint_schema AND k.constraint_name = c.constraint_name"
        " AND k.table_name = c.table_name"
        " WHERE c.constraint_type = 'PRIMARY KEY' AND " + schemaCondition +
        " AND c.table_name = ? ORDER BY k.ordinal_position",
        binds);
    std::vector<std::string> key;
    for (const auto& row : rows.rows) key.push_back(ReportedName(platform::AnsiToQString(row[0].text())));
    return key;
  }

  // Dates and times go as ISO text, which the server reads into the type of
  // the column or parameter; QPSQL would send a date and time as an instant
  // in UTC, shifting it by the time zone.
  QVariant Bind(const Value& value, std::optional<FieldType> target) const override {
    // The kind of the value decides, not the target: a date is sent as ISO text whatever column it
    // goes to. Null and the remaining kinds are left to the base class.
    switch (value.kind()) {
      case Value::Kind::Date: return QVariant(IsoDate(value.date()));
      case Value::Kind::Time: return QVariant(IsoTime(value.time()));
      case Value::Kind::DateTime: return QVariant(IsoDateTime(value.dateTime()));
      default: return SqlDialect::Bind(value, target);
    }
  }

  // Restricts a statement to one row even when several satisfy the condition, as PostgreSQL has no
  // LIMIT on UPDATE or DELETE. "DELETE FROM t" with "a = ?" becomes DELETE FROM t WHERE ctid =
  // (SELECT ctid FROM t WHERE a = ? LIMIT 1). The ctid is the row's physical place, which an
  // update changes, so it is looked up inside the statement and not kept. When nothing matches,
  // the subquery is null and no row is touched.
  std::string SingleRowStatement(const std::string& verbAndTable, const std::string& table,
                                 const std::string& condition) const override {
    return verbAndTable + " WHERE ctid = (SELECT ctid FROM " + table + " WHERE " + condition +
           " LIMIT 1)";
  }

  // Through ODBC the server's code is not given: its message tells.
  bool IsKeyViolation(const QSqlError& error) const override {
    // 23505 is PostgreSQL's code for a unique violation, so a duplicate in another unique index
    // counts as well as one in the primary key.
    return error.nativeErrorCode() == QStringLiteral("23505") ||
           (odbc_ && error.databaseText().contains(QStringLiteral("duplicate key value")));
  }

  // A prepared statement can fail after its table has changed, with a message about its cached
  // plan. Code 0A000 covers every unsupported feature, so the text must match too; through ODBC
  // the text decides alone.
  bool IsStalePlan(const QSqlError& error) const override {
    return (odbc_ || error.nativeErrorCode() == QStringLiteral("0A000")) &&
           error.databaseText().contains(QStringLiteral("cached plan"));
  }

  QString ErrorText(const QSqlError& error) const override {
    QString text = SqlDialect::ErrorText(error);
    // The 6 is the length of "ERROR:", and trimming removes the blanks that follow it.
    if (text.startsWith(QStringLiteral("ERROR:"))) text = text.mid(6).trimmed();
    // psqlODBC adds the statement's context after the message.
    if (odbc_) text = text.section(QStringLiteral(";\n"), 0, 0).trimmed();
    return text;
  }

  // A table filled by this run has no statistics until autovacuum comes
  // (a minute or more): the planner then takes each row of a grouped
  // update's VALUES to match hundreds of rows and joins by scanning the
  // whole table, a cost that grows with the square of the rows.
  std::string StatisticsStatement(const std::string& table) const override { return "ANALYZE " + table; }

  std::unique_ptr<GroupedWriter> MakeGroupedWriter(const QSqlDatabase& db) const override {
    // psqlODBC's Unicode driver reads narrow texts in the locale's code page.
    if (odbc_) return OdbcGroupedWriter::Make(db, true);
    return MakePostgreSqlGroupedWriter(db);
  }

  std::optional<QueueableTable> QueueableFacts(SqlSession& session, const std::string& table) const override {
    RowSet rows = session.Select(
        "SELECT a.attname, format_type(a.atttypid, NULL), a.atttypmod, a.attnotnull,"
        " (SELECT array_position(i.indkey::int2[], a.attnum) FROM pg_index i"
        "   WHERE i.indrelid = c.oid AND i.indisprimary),"
        " a.atthasdef OR a.attidentity <> '' OR a.attgenerated <> '',"
        " (SELECT count(*) FROM pg_constraint k WHERE k.conrelid = c.oid AND k.contype NOT IN ('p', 'n'))"
        " + (SELECT count(*) FROM pg_index i WHERE i.indrelid = c.oid AND i.indisunique"
        "    AND NOT i.indisprimary)"
        " + (SELECT count(*) FROM pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal)"
        " + (SELECT count(*) FROM pg_rewrite r WHERE r.ev_class = c.oid)"
        " + (CASE WHEN c.relkind = 'r' AND NOT c.relhassubclass AND NOT c.relispartition"
        "    AND NOT c.relrowsecurity AND current_setting('server_encoding') = 'UTF8'"
        "    THEN 0 ELSE 1 END)"
        " FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0"
        " AND NOT a.attisdropped WHERE c.oid = to_regclass(?) ORDER BY a.attnum",
        {platform::AnsiToQString(table)});
    QueueableTable facts;
    std::vector<std::pair<int64_t, int>> key;
    for (const auto& row : rows.rows) {
      if (ValueInteger(row[6]) != 0 || (row[5].kind() == Value::Kind::Logical && row[5].logical())) {
        return std::nullopt;
      }
      QueueableColumn column;
      column.name = row[0].text();
      column.castType = row[1].text();
      column.notNull = row[3].kind() == Value::Kind::Logical && row[3].logical();
      if (!DescribeColumn(column, ValueInteger(row[2]))) return std::nullopt;
      if (!row[4].IsNull()) key.emplace_back(ValueInteger(row[4]), static_cast<int>(facts.columns.size()));
      facts.columns.push_back(std::move(column));
    }
    if (!SetQueueableKey(facts, std::move(key))) return std::nullopt;
    return facts;
  }

  // Prepares the pattern of one row and the column names of the list, and leaves the rest to
  // GroupedUpdate. Casts integer and text give "(?::integer, ?::text)" and " (v1, v2)". The casts
  // are needed because PostgreSQL would otherwise treat untyped parameters in a list of values as
  // text, which does not compare with an integer column.
  std::string GroupedUpdateStatement(const std::string& table, const std::vector<std::string>& setColumns,
                                     const std::vector<std::string>& keyColumns,
                                     const std::vector<std::string>& casts, size_t rows) const override {
    std::string row = "(";
    std::string names;
    for (size_t i = 0; i < casts.size(); ++i) {
      row += (i == 0 ? "?::" : ", ?::") + casts[i];
      names += (i == 0 ? "" : ", ") + ValueName(i);
    }
    return GroupedUpdate(table, setColumns, keyColumns, row + ")", rows, " (" + names + ")", ValueName);
  }

 private:
  static std::string ValueName(size_t i) { return "v" + std::to_string(i + 1); }

  // Reads a number in whichever form the driver returned it; a fraction is cut off towards zero.
  // Null and other kinds give 0, so a caller for whom null differs from 0 has to test IsNull
  // first, as TableFields does.
  static int64_t ValueInteger(const Value& v) {
    if (v.kind() == Value::Kind::Integer) return v.integer();
    if (v.kind() == Value::Kind::Float) return static_cast<int64_t>(v.floating());
    int64_t n = 0;
    if (v.kind() == Value::Kind::Text) platform::TryTextToInteger(v.text(), n);
    return n;
  }

  // The column's type and limits from the server's name of its type; false
  // for a type whose values the queue does not check.
  static bool DescribeColumn(QueueableColumn& column, int64_t typeModifier) {
    // QueueableFacts asks for the type without its modifier, so a VARCHAR(20) appears here as
    // plain "character varying" and its length comes only from typeModifier.
    const std::string& type = column.castType;
    if (type == "smallint") {
      column.type = FieldType::Short;
      column.minInteger = -32768;
      column.maxInteger = 32767;
    } else if (type == "integer") {
      column.type = FieldType::Long;
      column.minInteger = -2147483648LL;
      column.maxInteger = 2147483647LL;
    } else if (type == "bigint") {
      column.type = FieldType::Long;
      column.minInteger = std::numeric_limits<int64_t>::min();
      column.maxInteger = std::numeric_limits<int64_t>::max();
    } else if (type == "double precision") {
      column.type = FieldType::Number;
    } else if (type == "character varying") {
      // PostgreSQL stores the length plus 4: VARCHAR(20) has modifier 24, giving size 20. A
      // VARCHAR without a limit has -1 and becomes a Memo of size 0.
      column.type = typeModifier > 4 ? FieldType::Alpha : FieldType::Memo;
      column.size = typeModifier > 4 ? static_cast<int>(typeModifier - 4) : 0;
    } else if (type == "text") {
      column.type = FieldType::Memo;
    } else if (type == "date") {
      column.type = FieldType::Date;
    } else if (type == "timestamp without time zone") {
      column.type = FieldType::Timestamp;
    } else if (type == "boolean") {
      column.type = FieldType::Logical;
    } else {
      // Types such as numeric, real, time and bytea end here, and one such column keeps the whole
      // table out of the queue.
      return false;
    }
    return true;
  }

  bool odbc_;
};

}  // namespace

// The class is local to this unit, so this is how others obtain it. The caller owns the dialect,
// whose driver cannot be changed afterwards.
std::unique_ptr<SqlDialect> MakePostgreSqlDialect(bool throughOdbc) {
  return std::make_unique<PostgreSqlDialect>(throughOdbc);
}

}  // namespace engine::sql
