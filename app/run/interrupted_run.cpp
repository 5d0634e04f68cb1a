/*
 * Keeps one small text file in the base folder whose presence is itself the state, and words the
 * two messages that go with it. Writing, removing and reading all build the path through MarkPath,
 * and nothing is held in memory, so a later process can read what a killed one left.
 */
#include "app/run/interrupted_run.h"

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/whole_file.h"

namespace app {
namespace {

std::string MarkPath(const std::string& baseFolder) {
  return platform::AddBackslash(baseFolder) + kRunUnderWayFileName;
}

}  // namespace

void MarkRunUnderWay(const std::string& baseFolder, const std::string& backupFolder) {
  const std::string path = MarkPath(baseFolder);
  // The text is the backup folder and one line feed. A non-zero result is an error code, raised
  // here so that the caller cannot go on without its mark.
  if (const int error = platform::ReplaceWholeFile(path, backupFolder + "\n")) {
    throw platform::FileError(platform::Ansi("Impossible d'écrire le fichier ") + platform::ShownPath(path) + " : " +
                              platform::IoErrorText(error));
  }
}

void ClearRunUnderWay(const std::string& baseFolder) { platform::Env::Current().Remove(MarkPath(baseFolder)); }

// A file that reads as empty still gives a value, an empty string: test the optional, not the
// text, to know whether a mark is there.
std::optional<std::string> InterruptedRunBackup(const std::string& baseFolder) {
  std::string text;
  if (platform::ReadWholeFile(MarkPath(baseFolder), text) != 0) return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string InterruptedRunUndoneLine(const std::string& backupFolder) {
  return platform::Ansi(
             "L'importation précédente sur cette base a été interrompue avant sa fin : la base a été "
             "remise dans son état d'avant cette importation (sauvegarde ") +
         platform::ShownPath(backupFolder) + ").";
}

// `why` is inserted unconverted between two sentences, so it must already be Windows-1252 and end
// with its own full stop.
std::string InterruptedRunNotUndoneMessage(const std::string& baseFolder, const std::string& why) {
  return platform::Ansi(
             "L'importation précédente sur cette base a été interrompue avant sa fin et la base n'a "
             "pas pu être remise dans son état d'avant : ") +
         why + platform::Ansi(" Rien de plus n'a été fait : remettez la base en place (qnimport restore ") +
         platform::ShownPath(baseFolder) +
         platform::Ansi(
             "), puis relancez l'importation ; ou, pour importer sur la base telle qu'elle est, "
             "supprimez son fichier ") +
         kRunUnderWayFileName + ".";
}

}  // namespace app
