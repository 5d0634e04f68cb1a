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
// Writes go through the ODBC interface itself, bound once per statement
// (odbc_statement.h); reads through QtSql.
//
// The login goes encrypted or not at all (odbc_connection_string.h), and
// waits are bounded: the login by the ODBC login timeout, each statement by
// the driver's query timeout. A run holds the base with an application lock
// owned by its session, which the server releases with the connection.
#include <cstdlib>

#include "engine/connection_params.h"
#include "engine/engine_config.h"
#include "engine/engine_error.h"
#include "engine/sql/odbc_connection_string.h"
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
