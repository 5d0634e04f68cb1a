// A connection to one database, set up by name, alias and parameters.
//
//   db.SetDatabaseName("VelorinDB_Paradox");
//   db.Params().push_back("PATH=/bases/cabinet/");
//   db.Connect();
//
// Connect resolves the alias (the alias name, or else the database name) in
// the session, takes its driver and its parameters, and lets the database's
// own parameters override those of the alias, name by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/driver.h"

namespace engine {

class Session;

class Database {
 public:
  explicit Database(Session& session);
  ~Database();

  std::vector<std::string>& Params() { return params_; }
  const std::vector<std::string>& Params() const { return params_; }
  void SetAliasName(std::string name) { aliasName_ = std::move(name); }
  const std::string& AliasName() const { return aliasName_; }
  void SetDatabaseName(std::string name) { databaseName_ = std::move(name); }
  const std::string& DatabaseName() const { return databaseName_; }

  // Raises EngineError when the alias is unknown or the driver refuses.
  void Connect();
  void Disconnect();
  bool Connected() const { return connection_ != nullptr; }
  Connection& connection();  // raises EngineError when not connected

  // The value of parameter `name` after alias resolution ("" when absent).
  std::string ResolvedParam(const std::string& name) const;

 private:
  Session& session_;
  std::vector<std::string> params_;
  std::string aliasName_;
  std::string databaseName_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace engine
