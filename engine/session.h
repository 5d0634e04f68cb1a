// The engine session: the drivers, the aliases defined for the program's
// life, and the folders a file-based base shares between programs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/driver.h"

namespace engine {

struct Alias {
  std::string name;
  std::string driver;               // "PARADOX", "MSSQL", "POSTGRESQL", "SQLITE"
  std::vector<std::string> params;  // "NAME=value" lines
};

class Session {
 public:
  Session();
  ~Session();

  void RegisterDriver(std::unique_ptr<Driver> driver);
  Driver& DriverByName(const std::string& name);  // raises EngineError

  // Alias and driver names are compared without regard to case. Adding an
  // alias of a name that exists raises EngineError.
  bool IsAlias(const std::string& name) const;
  const Alias* FindAlias(const std::string& name) const;
  void AddAlias(const std::string& name, const std::string& driver,
                std::vector<std::string> params);
  // A file-based alias on a folder (PATH=path) with the default driver.
  void AddStandardAlias(const std::string& name, const std::string& path,
                        const std::string& defaultDriver);

  // The folder where programs sharing a file-based base keep their control
  // file, and the folder for this program's temporary tables. Each must be
  // an existing folder this program can write to (an empty text clears it);
  // otherwise EngineError, and the former folder stays.
  const std::string& NetFileDir() const { return netFileDir_; }
  void SetNetFileDir(const std::string& folder);  // raises EngineError when refused
  const std::string& PrivateDir() const { return privateDir_; }
  void SetPrivateDir(const std::string& folder);  // raises EngineError when refused

 private:
  std::map<std::string, std::unique_ptr<Driver>> drivers_;
  std::vector<Alias> aliases_;
  std::string netFileDir_;
  std::string privateDir_;
};

// A session with the Paradox and SQL drivers registered.
std::unique_ptr<Session> CreateStandardSession();

}  // namespace engine
