// The engine configuration file: the engine's settings, organised in nodes,
// and the aliases a base can name.
//
// Its place is QNIMPORT_ENGINE_CONFIG when that variable is set, else
// $XDG_CONFIG_HOME/qnimport/engine.cfg (~/.config/qnimport/engine.cfg). When
// missing it is created with the defaults below. It is UTF-8 text:
//
//   [\SYSTEM\INIT\]                 a node, named by its path
//   LOCAL SHARE=FALSE               an entry: name, '=', value
//   MAXFILEHANDLES=48
//   LANGDRIVER=ascii
//   [\DRIVERS\PARADOX\INIT\]
//   LANGDRIVER=ascii
//   [alias CABINET]                 an alias: DRIVER= and its parameters
//   DRIVER=SQLITE
//   DATABASE NAME=/srv/cabinet/base.sqlite
//
// Node paths are compared without regard to letter case, entry names
// exactly. Entries keep their order; writing a value keeps every other line
// (comments starting with ';' or '#' included) as it was.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Session;

struct ConfigEntry {
  std::string name;   // Windows-1252, like every text of the program
  std::string value;
};

struct ConfigAlias {
  std::string name;
  std::string driver;               // upper-cased
  std::vector<std::string> params;  // "NAME=value", in file order
};

// QNIMPORT_ENGINE_CONFIG, or the per-user default place.
std::string EngineConfigPath();

class EngineConfig {
 public:
  // Reads the file, creating it with the defaults (and its folder) when it
  // is missing. Raises platform::FileError when it can be neither read nor
  // created.
  static EngineConfig Load(const std::string& path);

  const std::string& Path() const { return path_; }

  // The entries of node `nodePath` in file order; empty when the node is
  // missing.
  std::vector<ConfigEntry> NodeEntries(const std::string& nodePath) const;
  // Gives the node's first entries.size() entries, position by position,
  // the values of `entries` (names are not changed).
  void SetNodeValues(const std::string& nodePath, const std::vector<ConfigEntry>& entries);

  std::vector<ConfigAlias> Aliases() const;

  // Writes the file back; raises platform::FileError when it cannot.
  void Save() const;

 private:
  struct Line {
    std::string text;  // Windows-1252, without line end
    std::string own;   // the line's bytes in the file (UTF-8), written back while `text` is unchanged
  };
  std::vector<size_t> NodeEntryLines(const std::string& nodePath) const;

  std::string path_;
  std::vector<Line> lines_;
};

// The text of a new configuration file.
std::string DefaultEngineConfigText();

// Defines every alias of the configuration in the session, except those the
// session already has. Raises EngineError for an alias without DRIVER=.
void LoadEngineAliases(Session& session, const EngineConfig& config);

}  // namespace engine
