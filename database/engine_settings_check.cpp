/*
 * Reads a repair request from the base's settings file and, when it is set, corrects the engine
 * configuration entry by entry. The one-argument CheckBDESettings only supplies the path of the
 * configuration in force. Each entry is read before it is written, so a value that already suits
 * is left alone.
 */
#include "database/engine_settings_check.h"

#include "database/config_parameter.h"
#include "engine/engine_config.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/settings_file.h"

namespace database {

namespace {

constexpr int kNoRequestYet = -1;
constexpr int kRepairRequested = 1;
constexpr int64_t kMinFileHandles = 200;

void ApplyCorrections(const std::string& configPath) {
  std::string value;

  GetConfigParameter("\\SYSTEM\\INIT\\;LOCAL SHARE", value, configPath);
  if (platform::UpperAscii(value) == "FALSE") {
    SetConfigParameter("\\SYSTEM\\INIT\\;LOCAL SHARE", "TRUE", configPath);
  }

  GetConfigParameter("\\SYSTEM\\INIT\\;MAXFILEHANDLES", value, configPath);
  // A text that is no whole number raises here, after LOCAL SHARE may have been changed and before
  // either LANGDRIVER is looked at.
  if (platform::TextToInteger(value) < kMinFileHandles) {
    SetConfigParameter("\\SYSTEM\\INIT\\;MAXFILEHANDLES", "200", configPath);
  }

  for (const char* entry : {"\\SYSTEM\\INIT\\;LANGDRIVER", "\\DRIVERS\\PARADOX\\INIT\\;LANGDRIVER"}) {
    GetConfigParameter(entry, value, configPath);
    // The comparison is exact, so "INTL" is rewritten too.
    if (value != "intl") SetConfigParameter(entry, "intl", configPath);
  }
}

}  // namespace

void CheckBDESettings(const std::string& baseFolder, const std::string& configPath) {
  platform::SettingsFile settings(
      platform::ResolveFileName(platform::AddBackslash(baseFolder) + "GRAVOTIK.VER"));
  const int request = settings.ReadInteger("Troubles", "InitBDESettings", kNoRequestYet);
  // The 0 written here is what later calls read, so they do nothing until someone sets the key to
  // 1.
  if (request == kNoRequestYet) {
    settings.WriteInteger("Troubles", "InitBDESettings", 0);
  } else if (request == kRepairRequested) {
    ApplyCorrections(configPath);
  }
}

void CheckBDESettings(const std::string& baseFolder) {
  CheckBDESettings(baseFolder, engine::EngineConfigPath());
}

}  // namespace database
