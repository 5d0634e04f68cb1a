// Feeds arbitrary settings files to SettingsFile, with a section and a key
// to look up, and checks that reads agree with each other and that a write,
// read back from disk, gives the value written and leaves the rest alone.
//
// Input: a first line "section<TAB>key", then the bytes of the file. The file
// is written under $TMPDIR (use a tmpfs).
//
//   build-fuzz/tools/fuzz/fuzz_settings_file -max_total_time=60 CORPUS_DIR
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/settings_file.h"

namespace {

// Never a value: control characters around a value are not part of it.
constexpr std::string_view kAbsent = "\x01";

const std::string& SettingsPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path folder =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("fuzz_settings_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return (folder / "qnimport.ini").string();
  }();
  return path;
}

void WriteBytes(std::string_view bytes) {
  std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes() {
  std::ifstream in(SettingsPath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && platform::UpperLocale(a) == platform::UpperLocale(b);
}

// A name that a file line can hold as it is: nothing trimmed away, on one
// line, and (for a key) not read as a header, a comment or a key=value split.
bool IsWritableName(std::string_view name, bool isKey) {
  if (name.empty() || platform::Trim(name) != name) return false;
  if (name.find('\n') != std::string_view::npos) return false;
  if (!isKey) return name.find(']') == std::string_view::npos;
  return name.front() != '[' && name.front() != ';' && name.find('=') == std::string_view::npos;
}

// The section's keys and their values, checking that each listed key reads.
std::vector<std::pair<std::string, std::string>> KeyValues(const platform::SettingsFile& settings,
                                                           std::string_view section) {
  std::vector<std::pair<std::string, std::string>> result;
  for (const std::string& key : settings.SectionKeys(section)) {
    for (const auto& [known, value] : result) Check(!SameName(known, key));
    const std::string value = settings.ReadString(section, key, kAbsent);
    Check(value != kAbsent);
    settings.ReadInteger(section, key, 0);
    result.emplace_back(key, value);
  }
  return result;
}

// Rewrites or adds the probed key; the file read again gives the new value
// and the section's other keys as they were.
void CheckKeyWrite(std::string_view section, std::string_view key) {
  platform::SettingsFile settings(SettingsPath());
  const auto before = KeyValues(settings, section);
  settings.WriteString(section, key, "42");
  const platform::SettingsFile reread(SettingsPath());
  Check(reread.SectionExists(section));
  Check(reread.ReadString(section, key, kAbsent) == "42");
  Check(reread.ReadInteger(section, key, 0) == 42);
  for (const auto& [known, value] : before) {
    if (!SameName(known, key)) Check(reread.ReadString(section, known, kAbsent) == value);
  }
}

// A new section goes after every byte that was there.
void CheckSectionAdded(const std::string& original) {
  platform::SettingsFile settings(SettingsPath());
  if (settings.SectionExists("QnFuzz")) return;
  settings.WriteString("QnFuzz", "Added", "1");
  const std::string after = ReadBytes();
  Check(after.compare(0, original.size(), original) == 0);
  Check(platform::SettingsFile(SettingsPath()).ReadString("QnFuzz", "Added", kAbsent) == "1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t lineEnd = input.find('\n');
  if (lineEnd == std::string_view::npos) return 0;
  const std::string_view probe = input.substr(0, lineEnd);
  const size_t tab = probe.find('\t');
  if (tab == std::string_view::npos) return 0;
  const std::string_view section = probe.substr(0, tab);
  const std::string_view key = probe.substr(tab + 1);
  const std::string content(input.substr(lineEnd + 1));

  WriteBytes(content);
  {
    const platform::SettingsFile settings(SettingsPath());
    const bool listed = !KeyValues(settings, section).empty();
    const bool found = settings.ReadString(section, key, kAbsent) != kAbsent;
    Check(settings.SectionExists(section) || (!listed && !found));
  }
  try {
    if (IsWritableName(section, false) && IsWritableName(key, true)) CheckKeyWrite(section, key);
    WriteBytes(content);
    CheckSectionAdded(content);
  } catch (const platform::FileError&) {
    std::abort();  // the scratch folder is writable: a write must succeed
  }
  return 0;
}
