// Reading and writing one entry of the engine configuration file
// (engine/engine_config.h), named "node path;entry name":
//
//   std::string share;
//   GetConfigParameter("\\SYSTEM\\INIT\\;LOCAL SHARE", share);
//   SetConfigParameter("\\SYSTEM\\INIT\\;LOCAL SHARE", "TRUE");
//
// The reference splits at its first semicolon: "\SYSTEM\INIT\" is the node,
// everything after it the entry name, compared exactly (same case) with the
// names of the node's first 78 entries. A value holds at most 127 bytes.
// Every call reads the file anew; a write is on disk when it returns.
// Both raise engine::EngineError when the reference has no semicolon or the
// node has no such entry, platform::FileError when the file cannot be used.
#pragma once

#include <string>

namespace database {

// How many entries of a node are looked at, and the room of one value.
inline constexpr int kMaxNodeEntries = 78;
inline constexpr std::size_t kMaxConfigValueLength = 127;

void GetConfigParameter(const std::string& entry, std::string& value,
                        const std::string& configPath);
void SetConfigParameter(const std::string& entry, const std::string& value,
                        const std::string& configPath);

// The same on the configuration in force (engine::EngineConfigPath()).
void GetConfigParameter(const std::string& entry, std::string& value);
void SetConfigParameter(const std::string& entry, const std::string& value);

}  // namespace database
