// The sign a run leaves in its base folder from its purge to its end:
// QNIMPORT.RUN, naming the backup it made. A run that ends removes it,
// once the base is complete or put back; a run killed on the way leaves
// it, and the next start on that base (the run, `check`, the window) knows
// the base is half imported, and from which backup it comes back.
#pragma once

#include <optional>
#include <string>

namespace app {

inline constexpr char kRunUnderWayFileName[] = "QNIMPORT.RUN";

// Raises platform::FileError when it cannot be written.
void MarkRunUnderWay(const std::string& baseFolder, const std::string& backupFolder);
void ClearRunUnderWay(const std::string& baseFolder);

// The backup of a run that did not end on this base, if one is marked.
std::optional<std::string> InterruptedRunBackup(const std::string& baseFolder);

// For the log: an interrupted run's base put back before this run.
std::string InterruptedRunUndoneLine(const std::string& backupFolder);
// Why a start refuses to go on: the interrupted run's base could not be put
// back, with what to do.
std::string InterruptedRunNotUndoneMessage(const std::string& baseFolder, const std::string& why);

}  // namespace app
