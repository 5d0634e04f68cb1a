/*
 * Registers drivers and aliases, finds them by name, and checks the session's folders before
 * keeping them. Drivers sit in a map under their upper-case name, aliases in a list searched from
 * the front. An alias only names its driver: AddAlias does not look it up, and an unknown name
 * raises in DriverByName.
 */
#include "engine/session.h"

#include <unistd.h>

#include "engine/engine_error.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace engine {
namespace {

using platform::Ansi;

// Creating a file in a folder takes both write and search permission, hence W_OK with X_OK.
bool IsWritableFolder(const std::string& folder) {
  return platform::DirectoryExists(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

Session::Session() = default;
Session::~Session() = default;

void Session::RegisterDriver(std::unique_ptr<Driver> driver) {
  const std::string key = platform::UpperAscii(driver->Name());
  // A driver whose name is already registered, in whatever case, replaces and destroys the former
  // one, which ends references to it.
  drivers_[key] = std::move(driver);
}

Driver& Session::DriverByName(const std::string& name) {
  auto it = drivers_.find(platform::UpperAscii(name));
  if (it == drivers_.end()) throw EngineError(Ansi("Pilote de base de données inconnu : ") + name);
  return *it->second;
}

bool Session::IsAlias(const std::string& name) const { return FindAlias(name) != nullptr; }

// The pointer is into aliases_, so adding an alias may invalidate it.
const Alias* Session::FindAlias(const std::string& name) const {
  for (const Alias& alias : aliases_) {
    if (platform::EqualsIgnoreAsciiCase(alias.name, name)) return &alias;
  }
  return nullptr;
}

void Session::AddAlias(const std::string& name, const std::string& driver,
                       std::vector<std::string> params) {
  if (name.empty()) throw EngineError(Ansi("Un alias doit avoir un nom"));
  if (IsAlias(name)) throw EngineError(Ansi("L'alias ") + name + Ansi(" existe déjà"));
  aliases_.push_back(Alias{name, driver, std::move(params)});
}

void Session::AddStandardAlias(const std::string& name, const std::string& path,
                               const std::string& defaultDriver) {
  // With path /data and no default driver, the alias gets PARADOX and the line PATH=/data.
  AddAlias(name, defaultDriver.empty() ? "PARADOX" : defaultDriver, {"PATH=" + path});
}

void Session::SetNetFileDir(const std::string& folder) {
  if (!folder.empty() && !IsWritableFolder(folder)) {
    throw EngineError(Ansi("Le répertoire de contrôle réseau ") + platform::ShownPath(folder) +
                      Ansi(" n'existe pas ou n'est pas accessible en écriture"));
  }
  netFileDir_ = folder;
}

void Session::SetPrivateDir(const std::string& folder) {
  if (!folder.empty() && !IsWritableFolder(folder)) {
    throw EngineError(Ansi("Le répertoire privé ") + platform::ShownPath(folder) +
                      Ansi(" n'existe pas ou n'est pas accessible en écriture"));
  }
  privateDir_ = folder;
}

}  // namespace engine
