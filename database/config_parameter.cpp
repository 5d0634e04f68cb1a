/*
 * Reads or replaces the value of one named entry in the engine configuration file. A call splits
 * its reference into node and entry name, loads the file, and walks the node's entries for an
 * exact match; a write then hands the node's list back and saves it. Nothing is kept between
 * calls, and the overloads without a path only supply the configuration in force.
 */
#include "database/config_parameter.h"

#include <algorithm>
#include <vector>

#include "engine/engine_config.h"
#include "engine/engine_error.h"

namespace database {

namespace {

struct EntryReference {
  std::string path;    // the node, "\SYSTEM\INIT\"
  std::string option;  // the entry name, everything after the first ';'
};

EntryReference SplitReference(const std::string& entry) {
  // With "\SYSTEM\INIT\;LOCAL SHARE" the node keeps its trailing backslash and the option is
  // "LOCAL SHARE"; a later semicolon stays in the option.
  const size_t semicolon = entry.find(';');
  if (semicolon == std::string::npos) {
    throw engine::EngineError(
        "Invalid parameter passed to function.  There must be a semi-colon delimited sting passed");
  }
  return EntryReference{entry.substr(0, semicolon), entry.substr(semicolon + 1)};
}

// A value as one 128-byte slot of the node holds it: up to its terminator,
// at most 127 bytes.
std::string SlotText(const std::string& value) {
  // Without a terminator find gives npos, so the minimum is 127; substr then stops at the real end
  // of a shorter value.
  const size_t end = std::min(value.find('\0'), kMaxConfigValueLength);
  return value.substr(0, end);
}

// The node's entries as the configuration hands them over: the first 78.
std::vector<engine::ConfigEntry> HandledEntries(const engine::EngineConfig& config,
                                                const std::string& path) {
  std::vector<engine::ConfigEntry> entries = config.NodeEntries(path);
  if (entries.size() > static_cast<size_t>(kMaxNodeEntries)) entries.resize(kMaxNodeEntries);
  for (engine::ConfigEntry& entry : entries) entry.value = SlotText(entry.value);
  return entries;
}

[[noreturn]] void RaiseNotFound(const std::string& entry) {
  throw engine::EngineError(entry + " entry was not found in configuration file");
}

}  // namespace

void GetConfigParameter(const std::string& entry, std::string& value,
                        const std::string& configPath) {
  const EntryReference reference = SplitReference(entry);
  const engine::EngineConfig config = engine::EngineConfig::Load(configPath);
  bool found = false;
  for (const engine::ConfigEntry& candidate : HandledEntries(config, reference.path)) {
    // The walk goes on after a match, so among entries of the same name the last one gives the
    // value. When none matches, the caller's string is left as it was.
    if (candidate.name == reference.option) {
      value = candidate.value;
      found = true;
    }
  }
  if (!found) RaiseNotFound(entry);
}

void SetConfigParameter(const std::string& entry, const std::string& value,
                        const std::string& configPath) {
  const EntryReference reference = SplitReference(entry);
  engine::EngineConfig config = engine::EngineConfig::Load(configPath);
  // Takes the full list rather than HandledEntries, so that entries past the 78th, and the
  // untouched values, go back to the node as they were read.
  std::vector<engine::ConfigEntry> entries = config.NodeEntries(reference.path);
  const size_t handled = std::min(entries.size(), static_cast<size_t>(kMaxNodeEntries));
  bool found = false;
  for (size_t i = 0; i < handled; ++i) {
    if (entries[i].name == reference.option) {
      entries[i].value = SlotText(value);
      found = true;
    }
  }
  // Raised before the node is changed or saved, so an unknown name leaves the file alone.
  if (!found) RaiseNotFound(entry);
  config.SetNodeValues(reference.path, entries);
  config.Save();
}

void GetConfigParameter(const std::string& entry, std::string& value) {
  GetConfigParameter(entry, value, engine::EngineConfigPath());
}

void SetConfigParameter(const std::string& entry, const std::string& value) {
  SetConfigParameter(entry, value, engine::EngineConfigPath());
}

}  // namespace database
