#include "database/prescription_table.h"

#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/settings_file.h"

namespace database {

namespace {

// The key names a table in statements built with it, so only letters,
// digits and underscores are accepted.
bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::string RechercherTablePrescription(const std::string& baseFolder) {
  const platform::SettingsFile editorIni(
      platform::ResolveFileName(platform::AddBackslash(baseFolder) + "EDITOR.INI"));
  for (const std::string& key : editorIni.SectionKeys("DataBases")) {
    const std::string description = editorIni.ReadString("DataBases", key, "");
    if (platform::UpperAscii(description).find("PRESCRIP") != std::string::npos &&
        IsPlainName(key)) {
      return key;
    }
  }
  return kNoPrescriptionTable;
}

}  // namespace database
