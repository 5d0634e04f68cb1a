/*
 * Looks up names in an index kept for each folder, from the upper-cased name to the spellings on
 * disk. NamesIgnoringCase compares the folder's present state with the one stored in its Listing
 * and calls ReadListing when they differ. One mutex covers the check, the reading and the lookup,
 * since all threads share the index.
 */
#include "platform/folder_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/path_text.h"

namespace platform {
namespace {

struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::unordered_map<std::string, std::vector<std::string>> namesByUpper;
};

// Device and inode are compared too, so that another folder put at the same path is noticed even
// with an equal time.
bool SameState(const Listing& listing, const struct stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         listing.modified.tv_sec == info.st_mtim.tv_sec &&
         listing.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// The name upper-cased as Windows-1252 letters are; nothing for a name that
// Windows-1252 cannot spell (or that is no UTF-8), which no search finds.
std::optional<std::string> UpperName(const std::string& name) {
  std::string ansi = Utf8ToAnsi(name);
  // A character lost in the conversion does not come back: "cab-ő" becomes "cab-?", which differs
  // from the name.
  if (AnsiToUtf8(ansi) != name) return std::nullopt;
  return UpperLocale(ansi);
}

// Reads the folder's entries; raises FileError when it cannot be read.
void ReadListing(const std::string& folder, const struct stat& info, Listing& listing) {
  std::vector<std::string> names;
  if (const int error = Env::Current().List(folder, names)) {
    throw FileError(Ansi("Impossible de lire le dossier ") + ShownPath(folder) + " : " + IoErrorText(error));
  }
  // The state was taken before the entries were read, so a modification time changed during the
  // reading differs from it and makes the next call read again.
  listing = Listing{info.st_dev, info.st_ino, info.st_mtim, {}};
  for (std::string& name : names) {
    if (const std::optional<std::string> upper = UpperName(name))
      listing.namesByUpper[*upper].push_back(std::move(name));
  }
  for (auto& [upper, names] : listing.namesByUpper) std::sort(names.begin(), names.end());
}

}  // namespace

std::vector<std::string> NamesIgnoringCase(const std::string& folder, const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, Listing> listings;
  const std::optional<std::string> upper = UpperName(name);
  if (!upper) return {};
  const std::string native = folder.empty() ? "." : folder;
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};

  const std::lock_guard<std::mutex> lock(mutex);
  Listing& listing = listings[native];
  if (!SameState(listing, info)) {
    try {
      ReadListing(folder, info, listing);
    } catch (...) {
      // Without this, a reading broken off halfway could leave a Listing that passes for current
      // but lacks names.
      listings.erase(native);
      throw;
    }
  }
  const auto found = listing.namesByUpper.find(*upper);
  if (found == listing.namesByUpper.end()) return {};
  // Returned as a copy made under the lock, as a later reading replaces the lists.
  return found->second;
}

}  // namespace platform
