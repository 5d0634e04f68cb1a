#include "engine/engine_config.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "engine/engine_error.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/path_parts.h"
#include "platform/path_text.h"
#include "platform/whole_file.h"

namespace engine {

namespace {

// Folds an unset variable into "", so callers treat unset and empty alike.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

enum class SectionKind { None, Node, Alias };

struct SectionHeader {
  SectionKind kind = SectionKind::None;
  std::string name;  // the node path, or the alias name
};

// "[\SYSTEM\INIT\]" is a node, "[alias CABINET]" an alias; nothing for a
// line that opens no section.
std::optional<SectionHeader> ParseSectionHeader(const std::string& line) {
  const std::string text = platform::Trim(line);
  // The size is tested first because front and back need a non-empty string.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  const std::string inside = platform::Trim(std::string_view(text).substr(1, text.size() - 2));
  // A bracketed line that is neither a node nor an alias still yields a header, of kind None. It
  // therefore ends the section above it, and the entries below it belong to no node or alias.
  SectionHeader header;
  if (!inside.empty() && inside.front() == '\\') {
    header.kind = SectionKind::Node;
    // The backslashes stay in the name, so node lookups must pass the path with both, as in
    // "\SYSTEM\INIT\".
    header.name = inside;
  } else if (inside.size() > 6 && platform::EqualsIgnoreAsciiCase(inside.substr(0, 6), "alias ")) {
    header.kind = SectionKind::Alias;
    header.name = platform::Trim(std::string_view(inside).substr(6));
  }
  return header;
}

bool IsComment(const std::string& line) {
  const std::string text = platform::Trim(line);
  return text.empty() || text.front() == ';' || text.front() == '#';
}

// An entry line: the name trimmed, the value with its leading blanks dropped
// and its trailing ones kept, since an engine value is compared as written.
std::optional<ConfigEntry> ParseEntry(const std::string& line) {
  if (IsComment(line)) return std::nullopt;
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return std::nullopt;
  ConfigEntry entry;
  entry.name = platform::Trim(std::string_view(line).substr(0, equals));
  // Nothing but blanks after '=' gives npos and so an empty value, as for "NET DIR=".
  const size_t valueStart = line.find_first_not_of(" \t", equals + 1);
  entry.value = valueStart == std::string::npos ? std::string() : line.substr(valueStart);
  return entry;
}

// An alias may carry a server password: the file is for its owner only.
void WriteConfigText(const std::string& path, const std::string& utf8Text) {
  if (const int error = platform::ReplaceWholeFile(path, utf8Text, platform::FileReaders::OwnerOnly)) {
    throw platform::FileError(platform::Ansi("Impossible d'écrire le fichier de configuration du moteur ") +
                              platform::ShownPath(path) + " : " + platform::IoErrorText(error));
  }
}

// The parameters of an alias that name a folder or a file.
bool IsPathParam(const std::string& upperName) {
  return upperName == "PATH" || upperName == "CA FILE" || upperName == "DATABASE NAME";
}

}  // namespace

std::string EngineConfigPath() {
  const std::string overridden = EnvironmentValue("QNIMPORT_ENGINE_CONFIG");
  if (!overridden.empty()) return overridden;
  std::string configHome = EnvironmentValue("XDG_CONFIG_HOME");
  if (configHome.empty() || configHome.front() != '/') {
    configHome = EnvironmentValue("HOME") + "/.config";
  }
  return configHome + "/qnimport/engine.cfg";
}

std::string DefaultEngineConfigText() {
  return "; Engine configuration of qnimport.\n"
         "; [\\NODE\\PATH\\] sections hold the engine's settings; [alias NAME] sections\n"
         "; define the aliases a base may name in GRAVOTIK.VER ([DBKERNEL] Alias=NAME).\n"
         "[\\SYSTEM\\INIT\\]\n"
         "DEFAULT DRIVER=PARADOX\n"
         "LANGDRIVER=ascii\n"
         "LOCAL SHARE=FALSE\n"
         "MAXFILEHANDLES=48\n"
         "[\\DRIVERS\\PARADOX\\INIT\\]\n"
         "LANGDRIVER=ascii\n"
         "NET DIR=\n"
         "\n"
         "; [alias CABINET_PG]\n"
         "; DRIVER=POSTGRESQL\n"
         "; HOST=127.0.0.1\n"
         "; PORT=5432\n"
         "; DATABASE NAME=cabinet\n"
         "; USER NAME=praticien\n"
         ";\n"
         "; [alias CABINET_SQLITE]\n"
         "; DRIVER=SQLITE\n"
         "; DATABASE NAME=/srv/cabinet/base.sqlite\n";
}

EngineConfig EngineConfig::Load(const std::string& path) {
  if (!platform::FileExists(path)) {
    const std::string folder = platform::FolderOf(path);
    if (!folder.empty()) platform::CreateDirectories(folder);
    WriteConfigText(path, DefaultEngineConfigText());
  }
  std::string content;
  if (platform::ReadWholeFile(path, content) != 0) {
    throw platform::FileError(platform::Ansi("Impossible de lire le fichier de configuration du moteur ") +
                              platform::ShownPath(path));
  }
  std::istringstream in(content);
  EngineConfig config;
  config.path_ = path;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    config.lines_.push_back(Line{platform::Utf8ToAnsi(line), line});
  }
  return config;
}

// Gives positions in lines_ rather than parsed entries, so that SetNodeValues can rewrite lines in
// place. A node path that occurs in several sections contributes the entries of each, in file
// order.
std::vector<size_t> EngineConfig::NodeEntryLines(const std::string& nodePath) const {
  std::vector<size_t> result;
  bool inNode = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (auto header = ParseSectionHeader(lines_[i].text)) {
      inNode = header->kind == SectionKind::Node &&
               platform::EqualsIgnoreAsciiCase(header->name, nodePath);
    } else if (inNode && ParseEntry(lines_[i].text)) {
      result.push_back(i);
    }
  }
  return result;
}

std::vector<ConfigEntry> EngineConfig::NodeEntries(const std::string& nodePath) const {
  std::vector<ConfigEntry> entries;
  // The dereference relies on NodeEntryLines returning only lines that ParseEntry accepts.
  for (size_t index : NodeEntryLines(nodePath)) entries.push_back(*ParseEntry(lines_[index].text));
  return entries;
}

// Pairs values with lines by position, not by name: the names in `entries` are ignored, so callers
// must keep the order NodeEntries gives. With three lines and two entries, the first two lines are
// set and the third is left alone; surplus entries are dropped.
void EngineConfig::SetNodeValues(const std::string& nodePath,
                                 const std::vector<ConfigEntry>& entries) {
  const std::vector<size_t> lineIndexes = NodeEntryLines(nodePath);
  for (size_t i = 0; i < lineIndexes.size() && i < entries.size(); ++i) {
    std::string& text = lines_[lineIndexes[i]].text;
    const ConfigEntry current = *ParseEntry(text);
    // An equal value leaves the line exactly as typed: "LANGDRIVER = ascii" keeps its blanks, and
    // becomes "LANGDRIVER=x" only when the value changes to x.
    if (current.value != entries[i].value) text = current.name + "=" + entries[i].value;
  }
}

std::vector<ConfigAlias> EngineConfig::Aliases() const {
  std::vector<ConfigAlias> aliases;
  ConfigAlias* current = nullptr;
  for (const Line& line : lines_) {
    if (auto header = ParseSectionHeader(line.text)) {
      current = nullptr;
      if (header->kind == SectionKind::Alias) {
        aliases.push_back(ConfigAlias{header->name, {}, {}});
        current = &aliases.back();
      }
    } else if (current != nullptr) {
      if (auto entry = ParseEntry(line.text)) {
        const std::string name = platform::UpperAscii(entry->name);
        const std::string value = platform::Trim(entry->value);
        if (name == "DRIVER") {
          current->driver = platform::UpperAscii(value);
        } else {
          // A folder or a file is a path: the file's own bytes.
          current->params.push_back(name + "=" +
                                    (IsPathParam(name) ? platform::Trim(ParseEntry(line.own)->value) : value));
        }
      }
    }
  }
  for (ConfigAlias& alias : aliases) {
    // A SQLite base is a file: its DATABASE NAME is a path too.
    for (std::string& param : alias.params) {
      if (alias.driver != "SQLITE" && param.rfind("DATABASE NAME=", 0) == 0) param = platform::Utf8ToAnsi(param);
    }
  }
  return aliases;
}

void EngineConfig::Save() const {
  std::string text;
  // A line the program did not change keeps its bytes: a character that
  // Windows-1252 cannot hold (a folder of an alias) stays what it was.
  for (const Line& line : lines_) {
    const bool unchanged = platform::Utf8ToAnsi(line.own) == line.text;
    text += (unchanged ? line.own : platform::AnsiToUtf8(line.text)) + "\n";
  }
  WriteConfigText(path_, text);
}

void LoadEngineAliases(Session& session, const EngineConfig& config) {
  for (const ConfigAlias& alias : config.Aliases()) {
    if (session.IsAlias(alias.name)) continue;
    if (alias.driver.empty()) {
      throw EngineError(platform::Ansi("L'alias ") + alias.name +
                        platform::Ansi(" du fichier de configuration du moteur ") + platform::ShownPath(config.Path()) +
                        platform::Ansi(" n'indique pas son pilote : ajoutez une ligne DRIVER= "
                                       "(PARADOX, POSTGRESQL, SQLITE ou MSSQL)."));
    }
    session.AddAlias(alias.name, alias.driver, alias.params);
  }
}

}  // namespace engine
