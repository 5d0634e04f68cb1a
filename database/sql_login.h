// The login used for a SQL server base.
//
// The login name is a setting of the program, "sa" unless the program's
// settings file says otherwise:
//
//   [SqlServer]
//   LoginName=praticien
//   CertificateFile=/etc/ssl/certs/cabinet-sql.pem
//
// CertificateFile, when given, names the certificate (PEM) the server's own
// must be signed by: the connection then checks the server's identity.
// Without it the connection is still encrypted, but the server is not
// authenticated; the run says so.
//
// The password has no built-in value and is never stored by the program: a
// front end supplies it on demand (the window through a masked field, the
// command line through a prompt without echo or the environment variable
// QNIMPORT_SQL_PASSWORD). It lives in the connection's parameters only
// until the connection is open (ForgetPassword).
#pragma once

#include <optional>
#include <string>

namespace engine {
class Database;
struct Alias;
}

namespace database {

// Supplies the password of a login when a set-up needs it. Returning
// nothing (the operator declined) connects with an empty password, which
// the server then refuses.
class PasswordSource {
 public:
  virtual ~PasswordSource() = default;
  virtual std::optional<std::string> SqlPassword(const std::string& loginName) = 0;
};

// The password from QNIMPORT_SQL_PASSWORD when that variable is set, else
// from `fallback` (may be null: no password then). The variable is read
// once: TakeEnvironmentPassword.
class EnvironmentPasswordSource : public PasswordSource {
 public:
  explicit EnvironmentPasswordSource(PasswordSource* fallback = nullptr)
      : fallback_(fallback) {}
  std::optional<std::string> SqlPassword(const std::string& loginName) override;

 private:
  PasswordSource* fallback_;
};

// The value of QNIMPORT_SQL_PASSWORD, which is then wiped and removed from
// the process's environment (no later reader, nor a child process, sees
// it); nothing when the variable is not set. Once held (below), the value
// held, given once.
std::optional<std::string> TakeEnvironmentPassword();

// Takes QNIMPORT_SQL_PASSWORD out of the environment at once and holds it
// in memory until TakeEnvironmentPassword asks for it (wiped at exit if
// nothing does). The program calls it first thing, so that the password
// does not stay readable in /proc/PID/environ through a run that never
// logs into a SQL server.
void HoldEnvironmentPassword();

// The program's own settings file: QNIMPORT_SETTINGS when set, else
// $XDG_CONFIG_HOME/qnimport/qnimport.ini (~/.config/qnimport/qnimport.ini).
std::string ProgramSettingsPath();

// The login name from the program's settings file; "sa" when the file, the
// section or the key is missing or the value is empty.
std::string SqlLoginName();
std::string SqlLoginName(const std::string& settingsPath);

// The certificate file to trust for the SQL server; "" when none is set.
std::string SqlCertificateFile();
std::string SqlCertificateFile(const std::string& settingsPath);

// For a database reached through `alias`: when it is a SQL Server alias
// without a CA FILE of its own, adds the program's certificate (if set) to
// the database's parameters as CA FILE. Returns whether the connection
// will leave the server's identity unchecked: a SQL Server base without a
// certificate, or through an ODBC driver other than FreeTDS, which the
// program does not set up to check it. False for the other drivers.
bool ApplyServerCertificate(const engine::Alias& alias, engine::Database& db);

// Overwrites and removes the PASSWORD parameter of a connection's
// parameters; called once the connection is open, or has failed.
void ForgetPassword(engine::Database& db);

}  // namespace database
