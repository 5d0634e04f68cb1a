/*
 * Copies the table files a run will rewrite into a folder beside the base, and later puts them
 * back. BackUpBase and RestoreBase meet only through the manifest: the first writes it after the
 * copies, the second reads it before touching the base and lets it decide what is copied back and
 * what is deleted. Table names are compared upper-cased, while file and document names keep their
 * spelling on disk. A failed write or removal is raised as FileError, except while an abandoned
 * backup is being cleared away.
 */
#include "app/run/base_backup.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <memory>
#include <vector>

#include "app/run/import_run.h"
#include "app/run/purge.h"
#include "database/prescription_table.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/exclusive_file_lock.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/whole_file.h"

namespace app {
namespace {

using platform::Ansi;
using platform::AnsiToQString;
using platform::FileError;
using platform::QStringToAnsi;

// The backup's own list, in UTF-8 so that any document name survives.
const char kManifestName[] = "qnimport-backup.txt";
// ReadManifest refuses a folder whose manifest does not start with this line, so changing the text
// makes existing backups unrestorable.
const char kManifestFirstLine[] = "qnimport-backup 1";
// BackupsOf finds backups by this infix; changing it hides the ones already made.
const char kBackupInfix[] = ".backup-";

// `tables` bounds the base files a restore may delete; `files` and `letters` name those it spares.
struct Manifest {
  QString base;
  QSet<QString> tables;  // upper-cased
  QStringList files;
  QSet<QString> letters;
};

[[noreturn]] void Fail(const char* what, const QString& path, int error) {
  throw FileError(Ansi(what) + QStringToAnsi(path) + " : " + platform::IoErrorText(error));
}

// The name of a file before its extension, upper-cased: "Patients.FLD" is
// PATIENTS'.
QString TableOfFile(const QString& name) { return name.section(QLatin1Char('.'), 0, 0).toUpper(); }

QFileInfo BaseInfo(const std::string& baseFolder) {
  // Cleaning the path drops a trailing separator, which would otherwise leave fileName() empty.
  // "/data/base/" becomes "/data/base": fileName() is then "base" and absolutePath() "/data", the
  // folder where the backups go.
  return QFileInfo(QDir::cleanPath(QDir(AnsiToQString(baseFolder)).absolutePath()));
}

QString Join(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

void WriteAll(const QString& path, const QByteArray& bytes) {
  if (const int error = platform::WriteWholeFile(QStringToAnsi(path), std::string_view(bytes.constData(), bytes.size()))) {
    Fail("Impossible d'écrire le fichier ", path, error);
  }
}

void CopyFile(const QString& source, const QString& target) {
  platform::CopyFile(QStringToAnsi(source), QStringToAnsi(target));
}

// The names in `folder` of the entries that `keep` accepts (given the
// entry's path), sorted; none when the folder cannot be listed.
template <typename Keep>
QStringList EntriesOf(const QString& folder, Keep keep) {
  std::vector<std::string> names;
  platform::Env::Current().List(QStringToAnsi(folder), names);
  QStringList kept;
  for (const std::string& name : names) {
    const QString entry = AnsiToQString(name);
    if (keep(QStringToAnsi(Join(folder, entry)), entry)) kept << entry;
  }
  kept.sort();
  return kept;
}

QStringList FilesOf(const QString& folder) {
  return EntriesOf(folder, [](const std::string& path, const QString&) { return platform::FileExists(path); });
}

// The base's folder of letter documents, whatever the case of its name.
QString LettersFolderOf(const QString& base) {
  const QStringList letters = EntriesOf(base, [](const std::string& path, const QString& name) {
    return name.compare(QLatin1String("Letters"), Qt::CaseInsensitive) == 0 && platform::DirectoryExists(path);
  });
  return Join(base, letters.isEmpty() ? QStringLiteral("Letters") : letters.first());
}

QByteArray ManifestText(const Manifest& manifest) {
  QString text = QLatin1String(kManifestFirstLine) + QStringLiteral("\nbase=") + manifest.base + '\n';
  // A QSet has no fixed order, so tables and letters are sorted to give the same text for the same
  // content; `files` is already in the order of the copies.
  QStringList tables = manifest.tables.values();
  tables.sort();
  for (const QString& table : tables) text += QStringLiteral("table=") + table + '\n';
  for (const QString& file : manifest.files) text += QStringLiteral("file=") + file + '\n';
  QStringList letters = manifest.letters.values();
  letters.sort();
  for (const QString& letter : letters) text += QStringLiteral("letter=") + letter + '\n';
  return text.toUtf8();
}

Manifest ReadManifest(const QString& backup) {
  std::string bytes;
  const int error = platform::ReadWholeFile(QStringToAnsi(Join(backup, QLatin1String(kManifestName))), bytes);
  QStringList lines = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // isEmpty() is tested before takeFirst(), which must not be called on an empty list. takeFirst()
  // also removes the heading, so the loop below sees only entries.
  if (error != 0 || lines.isEmpty() || lines.takeFirst().trimmed() != QLatin1String(kManifestFirstLine)) {
    throw FileError(Ansi("Le dossier ") + QStringToAnsi(backup) +
                    Ansi(" n'est pas une sauvegarde de base : il ne contient pas de ") + kManifestName + ".");
  }
  Manifest manifest;
  for (const QString& line : lines) {
    const QString key = line.section(QLatin1Char('='), 0, 0);
    // Everything after the first '=' is the value, so "file=A=B.DB" gives "A=B.DB".
    const QString value = line.section(QLatin1Char('='), 1);
    if (key == QLatin1String("base")) manifest.base = value;
    if (key == QLatin1String("table")) manifest.tables.insert(value);
    if (key == QLatin1String("file")) manifest.files << value;
    if (key == QLatin1String("letter")) manifest.letters.insert(value);
  }
  return manifest;
}

// A new folder beside the base, named after the base and `now`.
QString CreateBackupFolder(const QFileInfo& base, const QDateTime& now) {
  const QString stem = Join(base.absolutePath(), base.fileName() + QLatin1String(kBackupInfix) +
                                                     now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
  QString folder = stem;
  // A second backup within the same second finds the stem taken and gets "-2", the next one "-3".
  for (int suffix = 2; QFileInfo::exists(folder); ++suffix) folder = stem + QStringLiteral("-%1").arg(suffix);
  if (const int error = platform::Env::Current().CreateFolder(QStringToAnsi(folder))) {
    Fail("Impossible de créer le dossier ", folder, error);
  }
  return folder;
}

// A backup folder given up: its files, then the folder. What cannot be
// removed stays (the error that made us give up is the one to report).
void RemoveBackupFolder(const QString& backup) {
  platform::Env& env = platform::Env::Current();
  for (const QString& name : FilesOf(backup)) env.Remove(QStringToAnsi(Join(backup, name)));
  env.RemoveFolder(QStringToAnsi(backup));
}

void CopyTables(const QString& base, const QString& backup, Manifest& manifest) {
  for (const QString& name : FilesOf(base)) {
    // Only the part before the first dot counts, so PATIENTS.DB, PATIENTS.PX and Patients.FLD all
    // follow the table PATIENTS. The set must hold upper-cased names for this to match.
    if (!manifest.tables.contains(TableOfFile(name))) continue;
    CopyFile(Join(base, name), Join(backup, name));
    manifest.files << name;
  }
}

std::unique_ptr<platform::ExclusiveFileLock> HoldForRestore(const std::string& baseFolder) {
  // This is the lock file an import takes on the base folder, so a restore and an import exclude
  // each other. The caller must keep the returned pointer for as long as it changes the base.
  auto lock = platform::ExclusiveFileLock::TryAcquire(platform::AddBackslash(baseFolder) + kRunLockFileName);
  if (!lock) {
    throw FileError(Ansi("Une importation est en cours sur cette base : attendez qu'elle se termine avant de la "
                         "restaurer."));
  }
  return lock;
}

void Remove(const QString& path) {
  if (const int error = platform::Env::Current().Remove(QStringToAnsi(path))) {
    Fail("Impossible de supprimer le fichier ", path, error);
  }
}

}  // namespace

std::vector<std::string> TablesWrittenByARun(const std::string& baseFolder, const std::vector<std::string>& listed,
                                             bool isSqlBase) {
  std::vector<std::string> tables = PurgedTables();
  tables.insert(tables.end(), {"CPBANKS", "ID_VALUES"});
  for (const std::string& table : DataTablesOf(listed, isSqlBase)) tables.push_back(table);
  // The prescription table's name depends on the base; kNoPrescriptionTable is a marker, not a
  // table, and must stay out of the list.
  const std::string prescriptions = database::RechercherTablePrescription(baseFolder);
  if (prescriptions != database::kNoPrescriptionTable) tables.push_back(prescriptions);
  return tables;
}

std::string BackUpBase(const std::string& baseFolder, const std::vector<std::string>& tables, const QDateTime& now) {
  const QFileInfo base = BaseInfo(baseFolder);
  Manifest manifest;
  manifest.base = base.absoluteFilePath();
  // The set absorbs a table listed twice, and upper case is the form TableOfFile gives for
  // comparison.
  for (const std::string& table : tables) manifest.tables.insert(AnsiToQString(table).toUpper());
  // Listed before the run adds any document: whatever a restore later finds beyond these names is
  // taken as added since.
  for (const QString& letter : FilesOf(LettersFolderOf(manifest.base))) manifest.letters.insert(letter);
  QString backup;
  try {
    backup = CreateBackupFolder(base, now);
    CopyTables(manifest.base, backup, manifest);
    // Written last, because a folder without it is accepted neither by BackupsOf nor by
    // RestoreBase: a copy cut short cannot pass for a backup.
    WriteAll(Join(backup, QLatin1String(kManifestName)), ManifestText(manifest));
  } catch (const FileError& error) {
    // Still empty when creating the folder is what failed; there is nothing to remove then.
    if (!backup.isEmpty()) RemoveBackupFolder(backup);
    throw FileError(Ansi("La sauvegarde de la base avant la purge n'a pas pu être faite : ") + error.what() +
                    Ansi(". Rien n'a été supprimé de la base : libérez de la place ou donnez les droits "
                         "d'écriture sur le dossier ") +
                    QStringToAnsi(base.absolutePath()) + Ansi(", puis relancez l'importation."));
  }
  return QStringToAnsi(backup);
}

std::vector<std::string> BackupsOf(const std::string& baseFolder) {
  const QFileInfo base = BaseInfo(baseFolder);
  const QString prefix = base.fileName() + QLatin1String(kBackupInfix);
  std::vector<std::string> backups;
  const QStringList names = EntriesOf(base.absolutePath(), [&](const std::string& path, const QString& name) {
    // The manifest is required as well as the name, which leaves out unfinished copies. The stamp
    // has a fixed width from year to second, so sorting by name puts different stamps in order of
    // time.
    return name.startsWith(prefix) && platform::FileExists(path + '/' + kManifestName);
  });
  for (const QString& name : names) backups.push_back(QStringToAnsi(Join(base.absolutePath(), name)));
  return backups;
}

void RestoreBase(const std::string& baseFolder, const std::string& backupFolder) {
  const QString base = BaseInfo(baseFolder).absoluteFilePath();
  const QString backup = AnsiToQString(backupFolder);
  const Manifest manifest = ReadManifest(backup);
  // Both paths come from BaseInfo and are compared as plain text. A base that was moved, or is
  // given by another spelling of its path, is refused before anything is changed.
  if (manifest.base != base) {
    throw FileError(Ansi("La sauvegarde ") + backupFolder + Ansi(" est celle de la base ") +
                    QStringToAnsi(manifest.base) + Ansi(", pas de ") + QStringToAnsi(base) + ".");
  }
  // Held until the function returns, so that no import can start between the copies and the
  // removals.
  const auto lock = HoldForRestore(baseFolder);
  // Copying comes before deleting: if a copy fails, no file of the base has been removed yet.
  for (const QString& name : manifest.files) CopyFile(Join(backup, name), Join(base, name));
  for (const QString& name : FilesOf(base)) {
    // A PATIENTS.PX that appeared after the backup is in a listed table but not among the copied
    // files, so it goes. Files of tables the manifest does not list are left alone.
    if (manifest.tables.contains(TableOfFile(name)) && !manifest.files.contains(name)) Remove(Join(base, name));
  }
  // Without such a folder in the base, this is the path of a "Letters" that does not exist; the
  // listing is then empty and nothing is removed.
  const QString letters = LettersFolderOf(base);
  for (const QString& name : FilesOf(letters)) {
    if (!manifest.letters.contains(name)) Remove(Join(letters, name));
  }
}

}  // namespace app
