// Copying a file, in chunks of 8192 bytes, through the current Env (env.h).
#pragma once

#include <string>

namespace platform {

// Copies `source` to `target`, replacing a file of that name. Raises
// FileError, then " : " and the reason (IoErrorText):
//   "Impossible d'ouvrir le fichier <source>" when the source cannot be opened;
//   "Impossible de créer le fichier <target>" when the copy cannot be created,
//     a missing folder included;
//   "Erreur de lecture du fichier <source>" when the source cannot be read;
//   "Erreur d'écriture dans le fichier <target>" when the copy cannot be
//     written whole (a full disk).
// A copy that fails once created is removed: no short copy stays.
void CopyFile(const std::string& source, const std::string& target);

// How a copy ended: done, or the step that failed with its error (errno).
struct CopyOutcome {
  enum class Failed { Nothing, OpeningSource, CreatingTarget, ReadingSource, WritingTarget };
  Failed failed = Failed::Nothing;
  int error = 0;
  bool Done() const { return failed == Failed::Nothing; }
};

// CopyFile without raising: what it met. No short copy stays.
CopyOutcome TryCopyFile(const std::string& source, const std::string& target);
// The same into a file that does not exist yet: an existing `target` is
// left as it is (CreatingTarget, EEXIST).
CopyOutcome TryCopyToNewFile(const std::string& source, const std::string& target);

// Raises the FileError of CopyFile for `outcome` (not done), naming the
// copy `targetName`.
[[noreturn]] void RaiseCopyFailure(const CopyOutcome& outcome, const std::string& source,
                                   const std::string& targetName);

// Copies `source` into `folder` under its own file name (the last part of
// its path), as CopyFile does, and returns the copy's path. A source that
// is already that file is left as it is.
std::string CopyFileToFolder(const std::string& source, const std::string& folder);

}  // namespace platform
