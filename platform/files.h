// Files and folders.
//
// Paths are the file system's own names (path_text.h), handed to the system
// as they are. The folder separator of this platform is '/'.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when a file (not a folder) exists at the path.
bool FileExists(const std::string& path);
// True when a folder exists at the path.
bool DirectoryExists(const std::string& path);

// True when both paths name one existing file (the same file on disk).
bool IsSameFile(const std::string& first, const std::string& second);

// The absolute path of what `path` names, every link and "." or ".."
// resolved; nothing when it names nothing.
std::optional<std::string> CanonicalPath(const std::string& path);
// Where a symbolic link at `path` finally leads (CanonicalPath), or nothing
// when `path` is no link or leads nowhere.
std::optional<std::string> LinkTarget(const std::string& path);

// Deletes a file. False when it could not be deleted, a missing file included.
bool DeleteFile(const std::string& path);

// Renames a file. False when it could not be renamed, also when a file of the
// new name already exists: an existing file is never replaced.
bool RenameFile(const std::string& from, const std::string& to);

// Creates a folder and every missing folder above it. An existing folder is
// fine. Raises FileError when a folder cannot be created.
void CreateDirectories(const std::string& path);

// The folder of the program's executable file, without a trailing separator.
std::string ProgramDirectory();

// The folder with a folder separator at its end: "/data/export" gives
// "/data/export/"; a path ending in '/' or '\' is returned unchanged. An
// empty text stays empty, so that a name appended to it names a file of the
// current folder.
std::string AddBackslash(std::string_view path);

// The path of the file `name` in `folder`, found without regard to letter
// case as files of Windows origin need ("GLB PATIENT.TXT" answers
// "GLB PATIENT.txt"). A file of exactly that name wins; among several that
// differ only in case, the first in byte order. Only regular files are
// found (symbolic links to them included). Nothing when none exists.
std::optional<std::string> FindFileIgnoringCase(const std::string& folder,
                                                 const std::string& name);

// The paths of every file of `folder` named `name` without regard to letter
// case, exact name included, in byte order: "Lettre.RTF" answers
// "lettre.rtf" and "LETTRE.RTF" when both are there. Letter case is that of
// Windows-1252: a name on disk, or a `name`, that Windows-1252 cannot spell
// (or that is no UTF-8) is left out, which FindFileIgnoringCase still finds
// under its exact name. Empty when none matches
// or there is no such folder. Both searches raise FileError naming the
// folder when it is there but cannot be read.
std::vector<std::string> FindFilesIgnoringCase(const std::string& folder, const std::string& name);

// The path itself when a file exists there, otherwise the file of the same
// folder whose name differs only in letter case, otherwise the path
// unchanged (so that opening it reports the missing file).
std::string ResolveFileName(const std::string& path);

}  // namespace platform
