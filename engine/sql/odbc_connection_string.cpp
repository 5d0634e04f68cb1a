/*
 * Turns a database's parameter list into the text that opens an ODBC connection, together with a
 * masked twin for messages and the bare password. BuildOdbcConnectionString reads and checks the
 * parameters, then passes each attribute to one Builder, which quotes the value and appends it to
 * both texts in the same step, so that they cannot drift apart. Attributes stand in the order of
 * the calls, and Take moves the result out once, at the end.
 */
#include "engine/sql/odbc_connection_string.h"

#include "engine/connection_params.h"
#include "engine/engine_error.h"
#include "platform/ansi_text.h"
#include "platform/number_text.h"

namespace engine::sql {
namespace {

using platform::Ansi;

constexpr const char* kMask = "****";

// An empty value stays bare. The early return also keeps front() and back() off an empty string,
// where they are undefined.
bool NeedsBraces(const std::string& value) {
  if (value.empty()) return false;
  if (value.front() == ' ' || value.back() == ' ') return true;
  return value.find_first_of(";{}=") != std::string::npos;
}

std::string Braced(const std::string& value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    // Doubled so that the brace does not end the quoting: a}b becomes {a}}b}.
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

std::string OdbcValue(const std::string& value) { return NeedsBraces(value) ? Braced(value) : value; }

// Windows Latin 1 language drivers of the original engine.
bool IsWindowsLatin1LanguageDriver(const std::string& name) {
  const std::string upper = platform::UpperAscii(platform::Trim(name));
  return upper == "BLLT1FR0" || upper == "BLLT1DE0" || upper == "BLLT1IT0" ||
         upper == "BLLT1ES0" || upper == "BLLT1US0" || upper == "BLLT1UK0" ||
         upper == "BLLT1NL0" || upper == "DBWINWE0" || upper == "DBWINUS0";
}

class Builder {
 public:
  void Add(const std::string& attribute, const std::string& value, bool secret = false,
           bool braced = false) {
    // Checked before anything is appended. The message names the attribute and not its value,
    // which may be the password.
    if (value.find('\0') != std::string::npos) {
      throw EngineError(Ansi("Le paramètre de connexion ") + attribute +
                        Ansi(" contient un caractère interdit"));
    }
    const std::string written =
        attribute + "=" + (braced ? Braced(value) : OdbcValue(value)) + ";";
    result_.text += written;
    result_.masked += secret ? attribute + "=" + kMask + ";" : written;
    if (secret) result_.password = value;
  }
  OdbcConnectionString Take() { return std::move(result_); }

 private:
  OdbcConnectionString result_;
};

}  // namespace

std::string OdbcAttributeValue(const std::string& value) { return OdbcValue(value); }

OdbcConnectionString BuildOdbcConnectionString(const std::vector<std::string>& params,
                                               int queryTimeoutSeconds) {
  Builder b;
  const std::string driver = FindParam(params, "ODBC DRIVER").value_or("FreeTDS");
  b.Add("DRIVER", driver, false, true);

  std::string server = ParamOrEmpty(params, "SERVER NAME");
  std::string port;
  const size_t comma = server.rfind(',');
  if (comma != std::string::npos) {
    // The port is cut out first, since the next assignment shortens server: "db1, 1433" gives port
    // "1433" and server "db1".
    port = platform::Trim(std::string_view(server).substr(comma + 1));
    server = platform::Trim(std::string_view(server).substr(0, comma));
  }
  if (!server.empty()) b.Add("Server", server);
  if (!port.empty()) b.Add("Port", port);

  if (auto database = FindParam(params, "DATABASE NAME"); database && !database->empty()) {
    b.Add("Database", *database);
  }
  if (auto user = FindParam(params, "USER NAME"); user && !user->empty()) b.Add("UID", *user);
  // Unlike the user name, an empty password is still sent, as PWD=;, provided the parameter is
  // present.
  if (auto password = FindParam(params, "PASSWORD"); password) b.Add("PWD", *password, true);

  if (auto blobSize = FindParam(params, "BLOB SIZE"); blobSize && !platform::Trim(*blobSize).empty()) {
    int64_t kib = 0;
    // 2097151 is the largest size whose byte count fits a signed 32-bit integer: times 1024 it
    // gives 2147482624, and one more would give 2147483648.
    if (!platform::TryTextToInteger(platform::Trim(*blobSize), kib) || kib <= 0 || kib > 2097151) {
      throw EngineError(Ansi("La valeur de BLOB SIZE (") + *blobSize +
                        Ansi(") n'est pas une taille correcte en kilo-octets"));
    }
    b.Add("TextSize", platform::IntegerToText(kib * 1024));
  }
  if (IsWindowsLatin1LanguageDriver(ParamOrEmpty(params, "LANGDRIVER"))) {
    b.Add("ClientCharset", "CP1252");
  }
  b.Add("TDS_Version", "7.4");
  b.Add("Encryption", "require");
  b.Add("Timeout", platform::IntegerToText(queryTimeoutSeconds));
  b.Add("APP", "qnimport");
  return b.Take();
}

}  // namespace engine::sql
