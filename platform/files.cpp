/*
 * Queries the disk about paths and changes files and folders. Questions go straight to the system
 * (stat, lstat, realpath, readlink), while removing, renaming and creating go through the current
 * Env. The searches without regard to letter case take candidate names from NamesIgnoringCase and
 * keep those that FileExists confirms.
 */
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/folder_listing.h"
#include "platform/path_parts.h"
#include "platform/path_text.h"

namespace platform {

namespace {

// stat follows links, so a link counts as what it leads to. Any failure of stat, a refused access
// included, reads as false.
bool StatIs(const std::string& path, mode_t kind) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

}  // namespace

bool FileExists(const std::string& path) { return StatIs(path, S_IFREG); }

bool DirectoryExists(const std::string& path) { return StatIs(path, S_IFDIR); }

bool IsSameFile(const std::string& first, const std::string& second) {
  // The second is looked at first: callers ask whether a file may be
  // written there, where there usually is none yet.
  struct stat a {}, b {};
  return ::stat(second.c_str(), &b) == 0 && ::stat(first.c_str(), &a) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::optional<std::string> CanonicalPath(const std::string& path) {
  // realpath allocates the result when given a null buffer; the holder frees it with free, also
  // when building the string throws.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::optional<std::string> LinkTarget(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself, where stat would look at its target and S_ISLNK would not
  // hold.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  return CanonicalPath(path);
}

bool DeleteFile(const std::string& path) {
  // The check keeps folders away from Remove, and a dangling link too, since FileExists follows
  // it.
  return FileExists(path) && Env::Current().Remove(path) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return Env::Current().Rename(from, to, false) == 0;
}

void CreateDirectories(const std::string& path) {
  if (DirectoryExists(path)) return;
  if (path.empty()) throw FileError(Ansi("Impossible de créer un dossier sans nom"));
  // Each missing folder from the top down; one made meanwhile by another
  // program is fine.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    // For "/data/a/b" the rounds give "/data", "/data/a" and, with no slash left, the whole path.
    // The search starts at 1 so that the root's own slash yields no empty name.
    const std::string folder = path.substr(0, slash);
    if (!folder.empty() && !DirectoryExists(folder)) {
      const int error = Env::Current().CreateFolder(folder);
      // EEXIST alone is not enough: a regular file of that name also gives it, and nothing could
      // be created beneath.
      if (error != 0 && !(error == EEXIST && DirectoryExists(folder))) {
        throw FileError(Ansi("Impossible de créer le dossier ") + ShownPath(folder) + " : " + IoErrorText(error));
      }
    }
    if (slash == std::string::npos) return;
  }
}

std::string ProgramDirectory() {
  std::vector<char> buffer(4096);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path without an error, so a result that fills the buffer may be
  // incomplete and is not used.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return ".";
  const std::string executable(buffer.data(), static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  // A program directly under the root would otherwise give an empty text; "/usr/bin/app" gives
  // "/usr/bin".
  return slash == 0 ? "/" : executable.substr(0, slash);
}

std::string AddBackslash(std::string_view path) {
  std::string result(path);
  if (!result.empty() && result.back() != '/' && result.back() != '\\') result += '/';
  return result;
}

std::optional<std::string> FindFileIgnoringCase(const std::string& folder,
                                                 const std::string& name) {
  const std::string prefix = AddBackslash(folder);
  // The exact name needs no listing, and this is the one way to find a name that Windows-1252
  // cannot spell.
  if (FileExists(prefix + name)) return prefix + name;
  // Only regular files count: a pipe, a device or a dangling link of that
  // name is no file to read.
  for (const std::string& candidate : NamesIgnoringCase(folder, name)) {
    if (FileExists(prefix + candidate)) return prefix + candidate;
  }
  return std::nullopt;
}

std::vector<std::string> FindFilesIgnoringCase(const std::string& folder,
                                               const std::string& name) {
  std::vector<std::string> found;
  const std::string prefix = AddBackslash(folder);
  for (const std::string& candidate : NamesIgnoringCase(folder, name)) {
    if (FileExists(prefix + candidate)) found.push_back(prefix + candidate);
  }
  return found;
}

std::string ResolveFileName(const std::string& path) {
  if (FileExists(path)) return path;
  const std::string folder = FolderOf(path);
  const std::string name = FileNameOf(path);
  // A path ending in '/' holds no file name to search for.
  if (name.empty()) return path;
  return FindFileIgnoringCase(folder, name).value_or(path);
}

}  // namespace platform
