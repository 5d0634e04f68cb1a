/*
 * Turns a list of connection parameters into one ODBC connection string, plus a masked copy fit
 * for messages and the bare password. Each attribute goes through one builder, which rejects what
 * cannot be carried, quotes the rest and appends to both texts. Whether the driver is FreeTDS is
 * settled first, because the quoting of every later value depends on it.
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
// The largest text size the server accepts: memos and blobs come back whole.
constexpr const char* kWholeTextSize = "2147483647";

// The empty case returns first because front() and back() are undefined on an empty string.
bool NeedsBraces(const std::string& value) {
  if (value.empty()) return false;
  if (value.front() == ' ' || value.back() == ' ') return true;
  return value.find_first_of(";{}=") != std::string::npos;
}

// Doubling lets the reader tell a brace in the value from the closing one: a}b becomes {a}}b}.
std::string Braced(const std::string& value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

std::string OdbcValue(const std::string& value) { return NeedsBraces(value) ? Braced(value) : value; }

class Builder {
 public:
  explicit Builder(bool freeTds) : freeTds_(freeTds) {}

  void Add(const std::string& attribute, const std::string& value, bool secret = false,
           bool braced = false) {
    if (value.find('\0') != std::string::npos) {
      throw EngineError(Ansi("Le paramètre de connexion ") + attribute +
                        Ansi(" contient un caractère interdit"));
    }
    // The message names the attribute or the password but does not quote the value, so a secret
    // cannot leak through the error.
    if (freeTds_ && value.find("};") != std::string::npos) {
      throw EngineError((secret ? Ansi("Le mot de passe") : Ansi("Le paramètre de connexion ") + attribute) +
                        Ansi(" contient une accolade fermante suivie d'un point-virgule (« }; »), que le "
                             "pilote ODBC FreeTDS ne sait pas transmettre : choisissez-en un autre sur le "
                             "serveur"));
    }
    const bool inBraces = braced || NeedsBraces(value);
    // For FreeTDS a value such as a} is written {a}}; and still ends at the right brace, since the
    // first "};" is the closing one.
    const std::string written = attribute + "=" +
                                (!inBraces  ? value
                                 : freeTds_ ? "{" + value + "}"
                                            : Braced(value)) +
                                ";";
    result_.text += written;
    result_.masked += secret ? attribute + "=" + kMask + ";" : written;
    // Kept as given, without the braces the text may have needed.
    if (secret) result_.password = value;
  }
  OdbcConnectionString Take() { return std::move(result_); }

 private:
  bool freeTds_;
  OdbcConnectionString result_;
};

}  // namespace

std::string OdbcAttributeValue(const std::string& value) { return OdbcValue(value); }

bool IsFreeTdsDriver(const std::vector<std::string>& params) {
  // Upper-casing and searching for a substring lets a library path such as /usr/lib/libtdsodbc.so
  // count as FreeTDS too.
  const std::string driver = platform::UpperAscii(FindParam(params, "ODBC DRIVER").value_or("FreeTDS"));
  return driver.find("FREETDS") != std::string::npos || driver.find("LIBTDSODBC") != std::string::npos;
}

OdbcConnectionString BuildOdbcConnectionString(const std::vector<std::string>& params, int queryTimeoutSeconds,
                                               const std::string& freeTdsSection) {
  const bool freeTds = IsFreeTdsDriver(params);
  Builder b(freeTds);
  b.Add("DRIVER", FindParam(params, "ODBC DRIVER").value_or("FreeTDS"), false, true);

  if (!freeTdsSection.empty()) {
    b.Add("Servername", freeTdsSection);
  } else {
    std::string server = ParamOrEmpty(params, "SERVER NAME");
    std::string port;
    // The last comma splits off the port: "host, 1433" gives Server=host and Port=1433, while
    // "host\instance" has no comma and stays whole.
    const size_t comma = server.rfind(',');
    if (comma != std::string::npos) {
      port = platform::Trim(std::string_view(server).substr(comma + 1));
      server = platform::Trim(std::string_view(server).substr(0, comma));
    }
    if (!server.empty()) b.Add("Server", server);
    if (!port.empty()) b.Add("Port", port);
  }

  if (auto database = FindParam(params, "DATABASE NAME"); database && !database->empty()) {
    b.Add("Database", *database);
  }
  if (auto user = FindParam(params, "USER NAME"); user && !user->empty()) b.Add("UID", *user);
  // Unlike the user name, an empty password is still written, as PWD=; only a missing parameter
  // omits it.
  if (auto password = FindParam(params, "PASSWORD"); password) b.Add("PWD", *password, true);

  if (auto blobSize = FindParam(params, "BLOB SIZE"); blobSize && !platform::Trim(*blobSize).empty()) {
    int64_t kib = 0;
    // The upper bound keeps the size in bytes within a signed 32-bit integer: 2097151 * 1024 is
    // 2147482624, and one more kilobyte would give 2147483648.
    if (!platform::TryTextToInteger(platform::Trim(*blobSize), kib) || kib <= 0 || kib > 2097151) {
      throw EngineError(Ansi("La valeur de BLOB SIZE (") + *blobSize +
                        Ansi(") n'est pas une taille correcte en kilo-octets"));
    }
  }
  b.Add("TextSize", kWholeTextSize);
  if (freeTds) b.Add("ClientCharset", "UTF-8");
  b.Add("TDS_Version", "7.4");
  b.Add("Encryption", "require");
  b.Add("Timeout", platform::IntegerToText(queryTimeoutSeconds));
  b.Add("APP", "qnimport");
  return b.Take();
}

}  // namespace engine::sql
