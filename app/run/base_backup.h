// A copy of what an import run rewrites in a Paradox base, made before the
// purge, and putting it back (`qnimport restore`).
//
// The backup is a folder beside the base, `<base>.backup-YYYYMMDD-HHMMSS`
// (never inside it), holding every file of the base whose name before its
// extension is one of the run's tables, whatever the extension (.DB, .MB,
// .PX, index files, and PATIENTS' Patients.FLD), and the list
// qnimport-backup.txt: the base, the tables, the files copied and the
// documents the base's Letters folder held. The documents themselves are
// not copied: a restore removes those the undone run added.
//
// Paths are texts of the program (Windows-1252), folders with or without
// their trailing separator.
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

// Copies the files of `tables` into a new backup folder dated `now` (a
// suffix -2, -3... when that name is taken) and returns its path. Raises
// platform::FileError saying why when the copy cannot be made (a full disk,
// missing rights), after removing what it had copied.
std::string BackUpBase(const std::string& baseFolder, const std::vector<std::string>& tables, const QDateTime& now);

// The backup folders beside the base, oldest first.
std::vector<std::string> BackupsOf(const std::string& baseFolder);

// Puts the backup's files back into the base byte for byte, removes the
// files of its tables that it does not hold (made by the undone run), and
// removes the documents of the base's Letters folder that it does not list.
// Raises platform::FileError when `backupFolder` is not a backup of a base,
// or a file cannot be written or removed: the backup stays as it is, and a
// restore can be run again.
void RestoreBase(const std::string& baseFolder, const std::string& backupFolder);

}  // namespace app
