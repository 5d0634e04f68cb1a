// The fifteen export files a run needs, in the order they are checked, and
// what the user is told when one is missing.
#pragma once

#include <string>
#include <vector>

namespace app {

struct RequiredExportFile {
  std::string name;            // "GLB MEDECIN.txt"
  std::string missingMessage;  // Windows-1252
};

const std::vector<RequiredExportFile>& RequiredExportFiles();

// The path of the first missing file's entry, or null when all are there.
// Names are found without regard to letter case, as the stages open them.
const RequiredExportFile* FirstMissingExportFile(const std::string& exportFolder);
// Every missing file's entry, in the order of RequiredExportFiles().
std::vector<const RequiredExportFile*> MissingExportFiles(const std::string& exportFolder);

// The question asked before a run (Windows-1252).
std::string ConfirmationText();

}  // namespace app
