/*
 * Turns an alias and the database's own parameters into a connection, owned here until Disconnect
 * or destruction. Connect and ResolvedParam look up and merge the same way, but ResolvedParam
 * needs no connection. A reference obtained from connection() must not be used after Disconnect,
 * which destroys the object.
 */
#include "engine/database.h"

#include <algorithm>

#include "engine/connection_params.h"
#include "engine/engine_error.h"
#include "engine/session.h"
#include "platform/ansi_text.h"

namespace engine {

using platform::Ansi;

namespace {

// Overwrites before clearing, since clear alone would leave the characters in memory.
void WipeParams(std::vector<std::string>& params) {
  for (std::string& param : params) std::fill(param.begin(), param.end(), '\0');
  params.clear();
}

}  // namespace

Database::Database(Session& session) : session_(session) {}

Database::~Database() = default;

void Database::Connect() {
  if (Connected()) return;
  const std::string& name = aliasName_.empty() ? databaseName_ : aliasName_;
  const Alias* alias = session_.FindAlias(name);
  if (alias == nullptr) {
    throw EngineError(Ansi("Alias inconnu : '") + name + "'");
  }
  // The merged list is the only copy the engine makes of the parameters; it
  // lives no longer than the connect, so a password in it is not kept.
  std::vector<std::string> resolved = MergeParams(alias->params, params_);
  // A driver that raises must not leave the merged list unwiped, so both ways out wipe it.
  try {
    connection_ = session_.DriverByName(alias->driver).Connect(resolved);
  } catch (...) {
    WipeParams(resolved);
    throw;
  }
  WipeParams(resolved);
}

void Database::Disconnect() { connection_.reset(); }

Connection& Database::connection() {
  if (!connection_) {
    throw EngineError(Ansi("La base de données ") + databaseName_ + Ansi(" n'est pas connectée"));
  }
  return *connection_;
}

std::string Database::ResolvedParam(const std::string& name) const {
  const std::string& aliasOrDatabase = aliasName_.empty() ? databaseName_ : aliasName_;
  const Alias* alias = session_.FindAlias(aliasOrDatabase);
  // An unknown alias counts here as one without parameters, whereas Connect raises.
  return ParamOrEmpty(MergeParams(alias ? alias->params : std::vector<std::string>{}, params_),
                      name);
}

}  // namespace engine
