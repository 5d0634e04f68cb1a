/*
 * Gathers what a SQL server connection needs: the password from the environment or another source,
 * the login name and certificate from the program's settings file. A password taken early waits in
 * a single static slot until it is asked for, and is handed out from there before the environment
 * is looked at. ApplyServerCertificate completes the connection's parameters before it opens, and
 * ForgetPassword strips them afterwards.
 */
#include "database/sql_login.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/connection_params.h"
#include "engine/database.h"
#include "engine/session.h"
#include "engine/sql/odbc_connection_string.h"
#include "platform/ansi_text.h"
#include "platform/path_text.h"
#include "platform/settings_file.h"

namespace database {

namespace {

constexpr const char* kPasswordVariable = "QNIMPORT_SQL_PASSWORD";

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool IsPasswordParam(const std::string& param) {
  // The nine characters are those of "PASSWORD=", so a line with an empty value matches too.
  return param.size() >= 9 && platform::EqualsIgnoreAsciiCase(param.substr(0, 9), "PASSWORD=");
}

// The password taken from the environment at the program's start.
struct HeldPassword {
  std::optional<std::string> value;
  ~HeldPassword() {
    if (value) std::fill(value->begin(), value->end(), '\0');
  }
};

HeldPassword& Held() {
  // Built at the first call and destroyed at normal program exit, which is when the destructor
  // wipes a password nobody asked for.
  static HeldPassword held;
  return held;
}

std::optional<std::string> TakeFromEnvironment() {
  char* value = std::getenv(kPasswordVariable);
  if (value == nullptr) return std::nullopt;
  // The copy must come first, because getenv points into the environment's own text, which is
  // overwritten next. A variable set to nothing gives an empty password, not an absent one.
  std::string password = platform::Utf8ToAnsi(value);
  // The text of the variable lives in the process's memory (and shows in
  // /proc/PID/environ): overwritten before the variable goes.
  std::fill(value, value + std::strlen(value), '\0');
  ::unsetenv(kPasswordVariable);
  return password;
}

}  // namespace

std::optional<std::string> TakeEnvironmentPassword() {
  std::optional<std::string> held;
  // Swapping empties the slot, so a second call finds neither a held value nor the variable and
  // returns nothing.
  held.swap(Held().value);
  if (held) return held;
  return TakeFromEnvironment();
}

void HoldEnvironmentPassword() {
  if (std::optional<std::string> password = TakeFromEnvironment()) Held().value = std::move(password);
}

std::optional<std::string> EnvironmentPasswordSource::SqlPassword(const std::string& loginName) {
  // The environment answers once, whatever the login name; a second request, for instance after a
  // refused login, goes to the fallback.
  if (std::optional<std::string> value = TakeEnvironmentPassword()) return value;
  if (fallback_ != nullptr) return fallback_->SqlPassword(loginName);
  return std::nullopt;
}

std::string ProgramSettingsPath() {
  const std::string overridden = EnvironmentValue("QNIMPORT_SETTINGS");
  if (!overridden.empty()) return overridden;
  std::string configHome = EnvironmentValue("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask: with "conf" and HOME=/home/user
  // the folder becomes /home/user/.config.
  if (configHome.empty() || configHome.front() != '/') {
    configHome = EnvironmentValue("HOME") + "/.config";
  }
  return configHome + "/qnimport/qnimport.ini";
}

std::string SqlLoginName(const std::string& settingsPath) {
  const platform::SettingsFile settings(settingsPath);
  const std::string name = settings.ReadString("SqlServer", "LoginName", "");
  return name.empty() ? std::string("sa") : name;
}

std::string SqlLoginName() { return SqlLoginName(ProgramSettingsPath()); }

std::string SqlCertificateFile(const std::string& settingsPath) {
  return platform::PathName(
      platform::Trim(platform::SettingsFile(settingsPath).ReadString("SqlServer", "CertificateFile", "")));
}

std::string SqlCertificateFile() { return SqlCertificateFile(ProgramSettingsPath()); }

bool ApplyServerCertificate(const engine::Alias& alias, engine::Database& db) {
  if (!platform::EqualsIgnoreAsciiCase(alias.driver, "MSSQL")) return false;
  // The database's own parameters override the alias's, so a CA FILE in either one counts.
  std::vector<std::string> params = engine::MergeParams(alias.params, db.Params());
  if (platform::Trim(engine::ParamOrEmpty(params, "CA FILE")).empty()) {
    const std::string certificate = SqlCertificateFile();
    if (certificate.empty()) return true;
    db.Params().push_back("CA FILE=" + certificate);
    // The merged list is a separate copy and receives the line too, to stay equal to what the
    // connection will use.
    params.push_back("CA FILE=" + certificate);
  }
  return !engine::sql::IsFreeTdsDriver(params);
}

void ForgetPassword(engine::Database& db) {
  std::vector<std::string>& params = db.Params();
  for (auto it = params.begin(); it != params.end();) {
    if (IsPasswordParam(*it)) {
      std::fill(it->begin(), it->end(), '\0');  // no copy of it left in the freed buffer
      // erase returns the following element, so the iterator advances only in the other branch and
      // adjacent PASSWORD lines are all removed.
      it = params.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace database
