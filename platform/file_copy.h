// Copying a file into a folder, in chunks of 8192 bytes.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace platform {

// Copies `source` into `folder` under its own file name (the last part of
// its path), replacing a file of that name, and returns the copy's path.
// Raises FileError:
//   "Impossible d'ouvrir le fichier <source>" when the source cannot be opened;
//   "Impossible de créer le fichier <copy>" when the copy cannot be created,
//     a missing folder included;
//   "Erreur de lecture du fichier <source>" when the source cannot be read;
//   "Erreur d'écriture dans le fichier <copy>" when the copy cannot be
//     written whole (a full disk): the incomplete copy is deleted.
std::string CopyFileToFolder(const std::string& source, const std::string& folder,
                             FileSystem& fileSystem = FileSystem::Local());

}  // namespace platform
