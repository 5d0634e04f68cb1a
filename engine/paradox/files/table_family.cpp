/*
 * Splits the path of a .DB file into folder, file name, base name and the letter case of its
 * extension, and finds or names the table's other files from these parts. Searches list the folder
 * again on each call, so they see files created since; names for new files are composed without
 * looking at the disk.
 */
#include "engine/paradox/files/table_family.h"

#include <cctype>
#include <vector>

#include "engine/paradox/files/paradox_errors.h"
#include "platform/env.h"

namespace engine::paradox {
namespace {

// The names of the files in a folder, as the program's text. A folder that
// cannot be read raises: a file of the table would be taken for missing.
std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  if (const int error = platform::Env::Current().List(folder, names)) {
    ThrowIoError("Lecture", folder.empty() ? std::string(".") : folder, error);
  }
  return names;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string ToLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TableFamily::TableFamily(const std::string& dbPath) : dbPath_(dbPath) {
  const size_t slash = dbPath.find_last_of('/');
  // The slash stays with the folder, so that folder_ + name is a path in both cases: data/T.db
  // gives data/ and T.db, while T.db alone gives an empty folder.
  folder_ = slash == std::string::npos ? std::string() : dbPath.substr(0, slash + 1);
  dbFileName_ = slash == std::string::npos ? dbPath : dbPath.substr(slash + 1);
  const size_t dot = dbFileName_.find_last_of('.');
  baseName_ = dot == std::string::npos ? dbFileName_ : dbFileName_.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : dbFileName_.substr(dot + 1);
  // The first letter decides for the whole extension, so .dB counts as lower case.
  lowerCaseExtension_ = !extension.empty() && std::islower(static_cast<unsigned char>(extension[0]));
}

std::optional<std::string> TableFamily::Find(const std::string& extension) const {
  const std::string wanted = baseName_ + "." + extension;
  // The name returned is the one the folder lists, whose letter case may differ from the wanted
  // one.
  for (const std::string& name : FileNames(folder_))
    if (SameIgnoringCase(name, wanted)) return folder_ + name;
  return std::nullopt;
}

std::string TableFamily::FileNameFor(const std::string& extension) const {
  return baseName_ + "." + (lowerCaseExtension_ ? ToLower(extension) : extension);
}

std::string TableFamily::PathFor(const std::string& extension) const { return folder_ + FileNameFor(extension); }

bool TableFamily::HasSecondaryIndexes() const {
  for (const std::string& name : FileNames(folder_)) {
    // Base name, dot and three characters: CUSTOMER.X06 has 8 + 4 = 12. The length is tested
    // first, which keeps the indexes used below inside the name.
    if (name.size() != baseName_.size() + 4 || name[baseName_.size()] != '.') continue;
    if (!SameIgnoringCase(name.substr(0, baseName_.size()), baseName_)) continue;
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(name[baseName_.size() + 1])));
    if (kind == 'X' || kind == 'Y') return true;
  }
  return false;
}

}  // namespace engine::paradox
