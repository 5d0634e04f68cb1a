// SQL Server through QODBC and the FreeTDS ODBC driver; the parameters
// become an ODBC connection string (odbc_connection_string.h).
//
// Table names are listed qualified by their schema ("dbo.PATIENTS"), as the
// server qualifies them. Dates and times go as the ODBC date types; a date
// goes as that day at midnight, which every version of the server reads
// into a date or a date and time column alike.
//
// Parameter CA FILE (not sent to the driver): the certificate the server's
// must be signed by, checked by FreeTDS through a section of its own
// configuration (TrustCertificate); without it the session is encrypted
// but the server's identity is not checked.
//
// Writes and reads go through the ODBC interface itself, bound once per
// statement (odbc_statement.h); the write queue's statements too, many rows
// a statement, on the session's background thread (odbc_grouped_writer.h).
//
// The login goes encrypted or not at all (odbc_connection_string.h), and
// waits are bounded: the login by the ODBC login timeout, each statement by
// the driver's query timeout. A run holds the base with an application lock
// owned by its session, which the server releases with the connection.
#include <cstdlib>
#include <limits>

#include "engine/connection_params.h"
#include "engine/engine_config.h"
#include "engine/engine_error.h"
#include "engine/sql/odbc_connection_string.h"
#include "engine/sql/odbc_grouped_writer.h"
#include "engine/sql/sql_dialect.h"
#include "engine/sql/sql_session.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/path_parts.h"
#include "platform/path_text.h"
#include "platform/whole_file.h"

namespace engine::sql {
namespace {

using platform::Ansi;

constexpr const char* kBaseLockResource = "'qnimport import'";

// The section of FreeTDS's configuration through which a connection that
// checks the server's certificate goes (Servername=): FreeTDS reads "ca
// file" only from a named section, never from [global] for a connection
// that gives Server and Port itself.
constexpr const char* kCheckedServerSection = "qnimport-checked-server";

// Writes the program's own FreeTDS configuration, next to the engine
// configuration, with the one section of the server to reach, and names it
// in FREETDSCONF for this process. An administrator's FREETDSCONF is set
// aside: its [global] section would not be read for this connection anyway.
void TrustCertificate(const std::string& certificateFile, const std::string& serverName) {
  if (!platform::FileExists(certificateFile)) {
    throw EngineError(Ansi("Le certificat ") + platform::ShownPath(certificateFile) +
                      Ansi(" est introuvable : corrigez CertificateFile dans la section [SqlServer] des "
                           "réglages du programme"));
  }
  // A line break would add settings of its own to the section.
  if ((serverName + certificateFile).find_first_of("\r\n") != std::string::npos) {
    throw EngineError(Ansi("Le nom du serveur ou du certificat contient un saut de ligne : corrigez-le"));
  }
  std::string host = serverName;
  std::string where;
  if (const size_t comma = host.rfind(','); comma != std::string::npos) {
    where = "\tport = " + platform::Trim(std::string_view(host).substr(comma + 1)) + "\n";
    host = host.substr(0, comma);
  } else if (const size_t backslash = host.find('\\'); backslash != std::string::npos) {
    where = "\tinstance = " + platform::Trim(std::string_view(host).substr(backslash + 1)) + "\n";
    host = host.substr(0, backslash);
  }
  const std::string configPath = platform::FolderOf(EngineConfigPath()) + "freetds.conf";
  const std::string text = std::string("[") + kCheckedServerSection + "]\n\thost = " + platform::Trim(host) + "\n" +
                           where + "\ttds version = 7.4\n\tencryption = require\n\tca file = " + certificateFile +
                           "\n\tcheck certificate hostname = yes\n";
  if (const int error = platform::ReplaceWholeFile(configPath, text)) {
    throw EngineError(Ansi("Impossible d'écrire ") + platform::ShownPath(configPath) + " : " +
                      platform::IoErrorText(error));
  }
  ::setenv("FREETDSCONF", configPath.c_str(), 1);
}

// The condition that a row of INFORMATION_SCHEMA (its TABLE_SCHEMA and
// TABLE_NAME columns under the alias `view`, "" for none) describes
// `table`, as the server resolves the name in a statement: OBJECT_ID looks
// an unqualified name up in the login's default schema and then in dbo,
// and compares names as the base's collation does. The name goes as
// values (its parts last), never into the text.
std::string SameObjectCondition(const std::string& view, const std::string& table, std::vector<QVariant>& binds) {
  const std::string object = "OBJECT_ID(QUOTENAME(" + view + "TABLE_SCHEMA) + '.' + QUOTENAME(" + view + "TABLE_NAME))";
  const size_t dot = table.find('.');
  if (dot == std::string::npos) {
    binds.push_back(platform::AnsiToQString(table));
    return object + " = OBJECT_ID(QUOTENAME(?))";
  }
  binds.push_back(platform::AnsiToQString(table.substr(0, dot)));
  binds.push_back(platform::AnsiToQString(table.substr(dot + 1)));
  return object + " = OBJECT_ID(QUOTENAME(?) + '.' + QUOTENAME(?))";
}

// One row per column of a table, as a statement naming it would resolve it
// (OBJECT_ID): its name, type, size in characters, nullability, place in
// the primary key; whether anything of its own gives or refuses a value
// (a default or rule, identity, computed, sparse, FILESTREAM, a period of a
// temporal table); its collation and that collation's code page; then, for
// the whole table, what else can refuse or change a row (triggers, CHECK
// and FOREIGN KEY constraints, other unique indexes, a view or a temporal
// table rather than a plain one) and the table's identity.
constexpr const char* kQueueableFactsStatement =
    "SELECT c.name, TYPE_NAME(c.user_type_id), COLUMNPROPERTY(c.object_id, c.name, 'CharMaxLen'),"
    " CAST(c.is_nullable AS INT),"
    " (SELECT CAST(ic.key_ordinal AS INT) FROM sys.indexes i JOIN sys.index_columns ic"
    " ON ic.object_id = i.object_id AND ic.index_id = i.index_id"
    " WHERE i.object_id = c.object_id AND i.is_primary_key = 1 AND ic.column_id = c.column_id),"
    " CASE WHEN c.default_object_id <> 0 OR c.rule_object_id <> 0 OR c.is_identity = 1 OR c.is_computed = 1"
    " OR c.is_sparse = 1 OR c.is_column_set = 1 OR c.is_filestream = 1"
    " OR ISNULL(COLUMNPROPERTY(c.object_id, c.name, 'GeneratedAlwaysType'), 0) <> 0 THEN 1 ELSE 0 END,"
    " c.collation_name, CAST(COLLATIONPROPERTY(c.collation_name, 'CodePage') AS INT),"
    " (SELECT COUNT(*) FROM sys.triggers t WHERE t.parent_id = c.object_id)"
    " + (SELECT COUNT(*) FROM sys.check_constraints k WHERE k.parent_object_id = c.object_id)"
    " + (SELECT COUNT(*) FROM sys.foreign_keys f WHERE f.parent_object_id = c.object_id)"
    " + (SELECT COUNT(*) FROM sys.indexes u WHERE u.object_id = c.object_id AND u.is_unique = 1"
    " AND u.is_primary_key = 0)"
    " + CASE WHEN OBJECTPROPERTY(c.object_id, 'IsUserTable') = 1"
    " AND ISNULL(OBJECTPROPERTY(c.object_id, 'TableTemporalType'), 0) = 0 THEN 0 ELSE 1 END,"
    " c.object_id FROM sys.columns c WHERE c.object_id = OBJECT_ID(?) ORDER BY c.column_id";

int64_t IntegerOr(const Value& value, int64_t otherwise) {
  return value.kind() == Value::Kind::Integer ? value.integer() : otherwise;
}

// How a collation compares texts, for the write queue: only those whose
// rules are known for plain texts (ASCII letters, digits and '_'), which
// the ones of a French practice's server are; others are left to the
// server.
ValueComparison CollationComparison(const std::string& collation) {
  const std::string name = platform::UpperAscii(collation);
  bool known = false;
  for (const char* family : {"SQL_LATIN1_GENERAL_", "LATIN1_GENERAL_", "FRENCH_"}) {
    known = known || name.rfind(family, 0) == 0;
  }
  if (!known) return ValueComparison::NotComparable;
  if (name.find("_CI_") != std::string::npos) return ValueComparison::PlainTextIgnoringCase;
  const bool binary = name.size() >= 4 && (name.compare(name.size() - 4, 4, "_BIN") == 0 ||
                                           (name.size() >= 5 && name.compare(name.size() - 5, 5, "_BIN2") == 0));
  if (name.find("_CS_") != std::string::npos || binary) return ValueComparison::PlainText;
  return ValueComparison::NotComparable;
}

// The column's type and limits from the server's name of its type; false
// for a type whose values the queue does not check. Texts of a VARCHAR or
// CHAR column are sized in bytes of its code page: one a character only in
// Windows-1252's.
bool DescribeColumn(QueueableColumn& column, const std::string& type, int64_t characters, const std::string& collation,
                    int64_t codePage) {
  const auto integer = [&](FieldType fieldType, int64_t min, int64_t max) {
    column.type = fieldType;
    column.minInteger = min;
    column.maxInteger = max;
    return true;
  };
  if (type == "INT") return integer(FieldType::Long, -2147483648LL, 2147483647LL);
  if (type == "SMALLINT") return integer(FieldType::Short, -32768, 32767);
  if (type == "TINYINT") return integer(FieldType::Short, 0, 255);
  if (type == "BIGINT") {
    return integer(FieldType::Long, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  }
  if (type == "FLOAT") {
    column.type = FieldType::Number;
  } else if (type == "BIT") {
    column.type = FieldType::Logical;
  } else if (type == "DATE") {
    column.type = FieldType::Date;
  } else if (type == "DATETIME" || type == "DATETIME2") {
    column.type = FieldType::Timestamp;
    column.comparison = ValueComparison::WholeSeconds;
  } else if (type == "VARCHAR" || type == "CHAR" || type == "NVARCHAR" || type == "NCHAR") {
    if (type[0] != 'N' && codePage != 1252) return false;
    column.type = characters > 0 ? FieldType::Alpha : FieldType::Memo;
    column.size = characters > 0 ? static_cast<int>(characters) : 0;
    column.comparison = CollationComparison(collation);
  } else {
    return false;
  }
  return true;
}

class MsSqlDialect : public SqlDialect {
 public:
  std::string DriverName() const override { return "MSSQL"; }
  QString QtDriver() const override { return QStringLiteral("QODBC"); }

  std::string Configure(QSqlDatabase& db, const std::vector<std::string>& params) const override {
    const std::string certificateFile = platform::Trim(ParamOrEmpty(params, "CA FILE"));
    const bool checked = !certificateFile.empty() && IsFreeTdsDriver(params);
    if (checked) TrustCertificate(certificateFile, platform::Trim(ParamOrEmpty(params, "SERVER NAME")));
    OdbcConnectionString connection =
        BuildOdbcConnectionString(params, kStatementTimeoutSeconds, checked ? kCheckedServerSection : "");
    db.setDatabaseName(platform::AnsiToQString(connection.text));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(kLoginTimeoutSeconds));
    std::string password = connection.password;
    Wipe(connection.text);
    Wipe(connection.password);
    return password;
  }

  std::string ServerDescription(const std::vector<std::string>& params) const override {
    return Ansi("serveur ") + ParamOrEmpty(params, "SERVER NAME") + ", base " +
           ParamOrEmpty(params, "DATABASE NAME");
  }

  // FreeTDS says "connection failed" when the step before the login failed:
  // the encryption, refused by the server or by the certificate check. Not
  // when nothing answers on the port, nor when the server refused the login.
  std::string LoginFailureAdvice(const QSqlError& error, const std::vector<std::string>& params) const override {
    const QString text = error.databaseText() + u' ' + error.driverText();
    if (!text.contains(QStringLiteral("connection failed"), Qt::CaseInsensitive)) return "";
    const std::string certificateFile = platform::Trim(ParamOrEmpty(params, "CA FILE"));
    if (certificateFile.empty()) {
      return Ansi(
          ". La connexion exige le chiffrement (protocole TDS 7.4) : si le serveur ne "
          "le permet pas, installez-y un certificat et activez le chiffrement dans la "
          "configuration réseau de SQL Server");
    }
    return Ansi(
               ". La connexion exige le chiffrement (protocole TDS 7.4) et un certificat du serveur "
               "signé par ") +
           certificateFile +
           Ansi(
               " au nom de ce serveur : vérifiez le certificat installé sur le serveur et son "
               "chiffrement, ou CertificateFile dans la section [SqlServer] des réglages du programme");
  }

  // sp_getapplock answers 0 or 1 when granted, a negative number otherwise.
  bool TryHoldBase(SqlSession& session, std::unique_ptr<platform::ExclusiveFileLock>&) const override {
    const RowSet rows = session.Select(
        std::string("SET NOCOUNT ON; DECLARE @granted INT; EXEC @granted = sp_getapplock @Resource = ") +
            kBaseLockResource +
            ", @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; SELECT @granted",
        {});
    return !rows.rows.empty() && rows.rows[0][0].kind() == Value::Kind::Integer &&
           rows.rows[0][0].integer() >= 0;
  }

  void ReleaseBase(SqlSession& session) const override {
    session.Execute(std::string("EXEC sp_releaseapplock @Resource = ") + kBaseLockResource +
                        ", @LockOwner = 'Session'",
                    {});
  }

  // HYT00: the login or the statement timed out; 08S01: the link to the
  // server was lost.
  bool IsTimeout(const QSqlError& error) const override {
    const QString text = error.databaseText() + u' ' + error.driverText() + u' ' + error.nativeErrorCode();
    return text.contains(QStringLiteral("HYT00")) || text.contains(QStringLiteral("08S01")) ||
           text.contains(QStringLiteral("timeout expired"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("timed out"), Qt::CaseInsensitive);
  }

  std::string ColumnType(const FieldDef& field) const override {
    switch (field.type) {
      case FieldType::Alpha: return "VARCHAR(" + std::to_string(field.size > 0 ? field.size : 255) + ")";
      case FieldType::Memo: return "VARCHAR(MAX)";
      case FieldType::Short: return "SMALLINT";
      case FieldType::Long: return "INT";
      case FieldType::AutoInc: return "INT IDENTITY(1,1)";
      case FieldType::Number: return "FLOAT";
      case FieldType::Currency: return "MONEY";
      case FieldType::Bcd: return "NUMERIC(32,8)";
      case FieldType::Logical: return "BIT";
      case FieldType::Date: return "DATE";
      case FieldType::Time: return "TIME";
      case FieldType::Timestamp: return "DATETIME";
      case FieldType::Blob: return "VARBINARY(MAX)";
      case FieldType::Bytes: return "BINARY(" + std::to_string(field.size) + ")";
    }
    return "VARCHAR(MAX)";
  }

  std::string Quote(const std::string& name) const override {
    std::string quoted;
    size_t start = 0;
    while (true) {
      const size_t dot = name.find('.', start);
      quoted += "[" + name.substr(start, dot - start) + "]";
      if (dot == std::string::npos) break;
      quoted += ".";
      start = dot + 1;
    }
    return quoted;
  }

  std::vector<std::string> TableNames(SqlSession& session) const override {
    RowSet rows = session.Select(
        "SELECT TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.TABLES"
        " WHERE TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_SCHEMA, TABLE_NAME",
        {});
    std::vector<std::string> names;
    for (const auto& row : rows.rows) names.push_back(row[0].text() + "." + row[1].text());
    return names;
  }

  std::vector<FieldDef> TableFields(SqlSession& session, const std::string& table) const override {
    std::vector<QVariant> binds;
    const std::string sameTable = SameObjectCondition("", table, binds);
    RowSet rows = session.Select(
        "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH,"
        " COLUMNPROPERTY(OBJECT_ID(QUOTENAME(TABLE_SCHEMA) + '.' + QUOTENAME(TABLE_NAME)),"
        " COLUMN_NAME, 'IsIdentity') FROM INFORMATION_SCHEMA.COLUMNS"
        " WHERE " +
            sameTable + " ORDER BY ORDINAL_POSITION",
        binds);
    std::vector<FieldDef> fields;
    for (const auto& row : rows.rows) {
      FieldDef def;
      def.name = row[0].text();
      const std::string type = platform::UpperAscii(row[1].text());
      const int length = row[2].kind() == Value::Kind::Integer ? static_cast<int>(row[2].integer()) : 0;
      const bool identity = row[3].kind() == Value::Kind::Integer && row[3].integer() == 1;
      if (type == "VARCHAR" || type == "NVARCHAR" || type == "CHAR" || type == "NCHAR") {
        def.type = length > 0 ? FieldType::Alpha : FieldType::Memo;
        def.size = length > 0 ? length : 0;
      } else if (type == "SMALLINT" || type == "TINYINT") {
        def.type = FieldType::Short;
      } else if (type == "INT" || type == "BIGINT") {
        def.type = identity ? FieldType::AutoInc : FieldType::Long;
      } else if (type == "FLOAT" || type == "REAL" || type == "DECIMAL" || type == "NUMERIC") {
        def.type = FieldType::Number;
      } else if (type == "MONEY" || type == "SMALLMONEY") {
        def.type = FieldType::Currency;
      } else if (type == "BIT") {
        def.type = FieldType::Logical;
      } else if (type == "DATE") {
        def.type = FieldType::Date;
      } else if (type == "TIME") {
        def.type = FieldType::Time;
      } else if (type == "DATETIME" || type == "DATETIME2" || type == "SMALLDATETIME") {
        def.type = FieldType::Timestamp;
      } else if (type == "BINARY") {
        def.type = FieldType::Bytes;
        def.size = length;
      } else if (type == "VARBINARY" || type == "IMAGE") {
        def.type = FieldType::Blob;
      } else {
        def.type = FieldType::Memo;
      }
      fields.push_back(std::move(def));
    }
    return fields;
  }

  std::vector<std::string> PrimaryKey(SqlSession& session, const std::string& table) const override {
    std::vector<QVariant> binds;
    const std::string sameTable = SameObjectCondition("c.", table, binds);
    RowSet rows = session.Select(
        "SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS c"
        " JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k"
        " ON k.CONSTRAINT_SCHEMA = c.CONSTRAINT_SCHEMA AND k.CONSTRAINT_NAME = c.CONSTRAINT_NAME"
        " AND k.TABLE_NAME = c.TABLE_NAME"
        " WHERE c.CONSTRAINT_TYPE = 'PRIMARY KEY' AND " +
            sameTable + " ORDER BY k.ORDINAL_POSITION",
        binds);
    std::vector<std::string> key;
    for (const auto& row : rows.rows) key.push_back(row[0].text());
    return key;
  }

  // A DATETIME column holds the years 1753 to 9999 and the server refuses
  // the statement for any other: a date is refused here, naming it, unless
  // it goes to a column known to be a DATE. The row is then refused like
  // any row the server refuses.
  QVariant Bind(const Value& value, std::optional<FieldType> target) const override {
    const bool date = value.kind() == Value::Kind::Date;
    if ((date || value.kind() == Value::Kind::DateTime) && target != FieldType::Date) {
      const QDate day = date ? value.date() : value.dateTime().date();
      if (day < QDate(1753, 1, 1)) {
        throw EngineError(Ansi("La date du ") + day.toString(QStringLiteral("dd/MM/yyyy")).toStdString() +
                          Ansi(" précède le 01/01/1753, première date d'une colonne DATETIME de SQL Server"));
      }
    }
    if (date) return QVariant(QDateTime(value.date(), QTime(0, 0)));
    return SqlDialect::Bind(value, target);
  }

  // QODBC binds every value anew at each execution, which makes FreeTDS
  // prepare the statement again each time.
  bool PreparesThroughOdbc() const override { return true; }

  std::optional<QueueableTable> QueueableFacts(SqlSession& session, const std::string& table) const override {
    const RowSet rows = session.Select(kQueueableFactsStatement, {platform::AnsiToQString(table)});
    QueueableTable facts;
    std::vector<std::pair<int64_t, int>> key;
    for (const auto& row : rows.rows) {
      if (IntegerOr(row[5], 1) != 0 || IntegerOr(row[8], 1) != 0) return std::nullopt;
      QueueableColumn column;
      column.name = row[0].text();
      column.notNull = IntegerOr(row[3], 1) == 0;
      if (!DescribeColumn(column, platform::UpperAscii(row[1].text()), IntegerOr(row[2], 0),
                          row[6].IsNull() ? "" : row[6].text(), IntegerOr(row[7], 0))) {
        return std::nullopt;
      }
      if (!row[4].IsNull()) key.emplace_back(IntegerOr(row[4], 0), static_cast<int>(facts.columns.size()));
      facts.object = std::to_string(IntegerOr(row[9], 0));
      facts.columns.push_back(std::move(column));
    }
    if (!SetQueueableKey(facts, std::move(key))) return std::nullopt;
    // A request takes at most 2,100 parameters, sp_prepexec's own three
    // among them; a VALUES list at most 1,000 rows (the queue sends 500).
    facts.valuesPerStatement = 2000;
    return facts;
  }

  // UPDATE ... FROM (VALUES ...) in T-SQL's form: the table joined to the
  // rows of values, whose parameters carry their own types.
  std::string GroupedUpdateStatement(const std::string& table, const std::vector<std::string>& setColumns,
                                     const std::vector<std::string>& keyColumns,
                                     const std::vector<std::string>& /*casts*/, size_t rows) const override {
    const size_t width = setColumns.size() + keyColumns.size();
    std::string row = "(";
    std::string names;
    for (size_t i = 0; i < width; ++i) {
      row += i == 0 ? "?" : ", ?";
      names += (i == 0 ? "v" : ", v") + std::to_string(i + 1);
    }
    row += ")";
    std::string sql = "UPDATE qn_target SET ";
    for (size_t i = 0; i < setColumns.size(); ++i) {
      sql += (i == 0 ? "" : ", ") + setColumns[i] + " = qn_rows.v" + std::to_string(i + 1);
    }
    sql += " FROM " + table + " AS qn_target JOIN (VALUES " + row;
    for (size_t r = 1; r < rows; ++r) sql += ", " + row;
    sql += ") AS qn_rows (" + names + ") ON ";
    for (size_t i = 0; i < keyColumns.size(); ++i) {
      sql += (i == 0 ? "qn_target." : " AND qn_target.") + keyColumns[i] + " = qn_rows.v" +
             std::to_string(setColumns.size() + i + 1);
    }
    return sql;
  }

  // The queue's statements through the ODBC interface, texts as UTF-8
  // (ClientCharset), as the session's own.
  std::unique_ptr<GroupedWriter> MakeGroupedWriter(const QSqlDatabase& db) const override {
    return OdbcGroupedWriter::Make(db, false);
  }

  // An OUTPUT clause would fail on a table with triggers: the row is kept as
  // written instead.
  bool HasReturning() const override { return false; }
  std::string TransactionStatement(TransactionStep step) const override {
    switch (step) {
      case TransactionStep::Savepoint: return "SAVE TRANSACTION qn_group";
      case TransactionStep::ReleaseSavepoint: return "";
      case TransactionStep::RollbackToSavepoint: return "ROLLBACK TRANSACTION qn_group";
      default: return SqlDialect::TransactionStatement(step);
    }
  }

  std::string SingleRowStatement(const std::string& verbAndTable, const std::string&,
                                 const std::string& condition) const override {
    std::string statement = verbAndTable;
    const size_t blank = statement.find(' ');
    statement.insert(blank, " TOP (1)");
    return statement + " WHERE " + condition;
  }

  // TEXT and NTEXT columns cannot be compared.
  bool ComparesLongText() const override { return false; }

  bool IsKeyViolation(const QSqlError& error) const override {
    const QString code = error.nativeErrorCode();
    if (code == QStringLiteral("2627") || code == QStringLiteral("2601")) return true;
    const QString text = error.databaseText();
    return text.contains(QStringLiteral("Violation of PRIMARY KEY")) ||
           text.contains(QStringLiteral("Violation of UNIQUE KEY")) ||
           text.contains(QStringLiteral("duplicate key"));
  }

  QString ErrorText(const QSqlError& error) const override {
    QString text = SqlDialect::ErrorText(error);
    // "[FreeTDS][SQL Server]message": the message only.
    while (text.startsWith(u'[')) {
      const qsizetype end = text.indexOf(u']');
      if (end < 0) break;
      text = text.mid(end + 1);
    }
    return text.trimmed();
  }
};

}  // namespace

std::unique_ptr<SqlDialect> MakeMsSqlDialect() { return std::make_unique<MsSqlDialect>(); }

}  // namespace engine::sql
