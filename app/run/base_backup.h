// A copy of what an import run changes in a Paradox base, made before the
// purge, and putting it back: by `qnimport restore`, or by the run itself
// when it fails after its purge.
//
// The backup is a folder beside the base, `<base>.backup-YYYYMMDD-HHMMSS`
// (never inside it), holding every file of the tables the run writes (in
// the folder of tables the connection really uses, an alias's included), of
// a table's own kinds (.DB, .MB, .PX, index files, PATIENTS' Patients.FLD),
// the base's settings file GRAVOTIK.VER, and every document of the base's
// Letters folder (which the letters stage overwrites), under Letters/. On a
// SQL server, whose rows the server undoes, it holds the settings file and
// the documents only (a plan without tables). Its
// listing (backup_listing.h) is written last: a folder without it is a
// backup whose making was cut short, never used.
//
// A restore touches only the base, and all of it or none: it refuses a
// listing it cannot read whole, a backup file that is a link, missing, of
// another size or content, and a Letters folder that is a link, before it
// changes anything; then it puts every file in a folder of its own beside
// its place (same disk) and renames them into place, so that a full disk
// stops it before the first change. Links of the base are replaced, never
// written through. It removes the files of the backed-up tables and the
// documents that the backup does not hold (made by the undone run), and the
// writer's journals of those tables.
//
// Paths are the file system's names (platform/path_text.h), folders with or
// without their trailing separator.
#pragma once

#include <QDateTime>
#include <string>
#include <vector>

namespace app {

// The tables an import run writes into the base of `baseFolder` that lists
// `listed` (a Paradox folder's "*.db" names, or a SQL server's tables with
// `isSqlBase`): the purged tables, CPBANKS, ID_VALUES, the base's DATA
// tables and the prescription table that EDITOR.INI names.
std::vector<std::string> TablesWrittenByARun(const std::string& baseFolder, const std::vector<std::string>& listed,
                                             bool isSqlBase = false);

struct BackupPlan {
  std::string baseFolder;    // the run's base folder: Letters, GRAVOTIK.VER
  std::string tablesFolder;  // the folder of the tables the connection uses
  std::vector<std::string> tables;
};

// Makes a new backup folder dated `now` (a suffix -2, -3... when that name
// is taken) beside the base folder and returns its path. Raises
// platform::FileError saying why when the copy cannot be made (a full disk,
// missing rights), after removing what it had copied.
std::string BackUpBase(const BackupPlan& plan, const QDateTime& now);

// The backup folders beside the base, complete or not, oldest first.
std::vector<std::string> BackupsOf(const std::string& baseFolder);
// Whether the backup's making went to its end (its listing is there).
bool IsCompleteBackup(const std::string& backupFolder);

// Puts the backup back into the base, byte for byte, and keeps the backup.
// Raises platform::FileError when `backupFolder` is not a complete backup
// of that base, or is damaged, or the base is held by a run, or there is
// no room: nothing was changed. (A failure of a rename once they began,
// which no full disk causes, is told too: running the restore again ends
// it.)
void RestoreBase(const std::string& baseFolder, const std::string& backupFolder);

// Removes a backup folder made by BackUpBase, what it can of it.
void DiscardBackup(const std::string& backupFolder);

// The same for the run that holds the base and made the backup: the files
// go back without being copied again (linked where the disk allows), and
// the backup folder is removed once the base is back.
void UndoRun(const std::string& baseFolder, const std::string& backupFolder);

}  // namespace app
