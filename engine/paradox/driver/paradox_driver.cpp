/*
 * Turns a list of NAME=value parameters into a connection on a folder of Paradox tables, refusing
 * a missing parameter or an absent folder with an EngineError before the connection is built.
 */
#include "engine/paradox/driver/paradox_driver.h"

#include "engine/engine_error.h"
#include "engine/paradox/driver/paradox_connection.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace engine::paradox {

namespace {

// The value of "NAME=value" among the parameters; the last one wins.
std::string ParamValue(const std::vector<std::string>& params, std::string_view name) {
  // Stays empty when the name is absent, so the caller cannot tell that from a parameter given
  // without a value.
  std::string value;
  for (const std::string& param : params) {
    // The first '=' splits, so a value may hold others: "PATH=a=b" gives "a=b".
    const size_t equals = param.find('=');
    if (equals == std::string::npos) continue;
    if (platform::EqualsIgnoreAsciiCase(platform::Trim(std::string_view(param).substr(0, equals)), name)) {
      value = platform::Trim(std::string_view(param).substr(equals + 1));
    }
  }
  return value;
}

}  // namespace

std::unique_ptr<Connection> ParadoxDriver::Connect(const std::vector<std::string>& params) {
  const std::string folder = ParamValue(params, "PATH");
  if (folder.empty()) {
    throw EngineError("Le dossier de la base Paradox n'est pas indiqu\xE9 (param\xE8tre PATH).");
  }
  if (!platform::DirectoryExists(folder)) {
    throw EngineError("Le dossier de la base Paradox " + platform::ShownPath(folder) + " n'existe pas.");
  }
  return std::make_unique<ParadoxConnection>(folder, CodePageOfLanguageDriver(ParamValue(params, "LANGDRIVER")));
}

}  // namespace engine::paradox
