/*
 * Copies a base's tables, settings file and letters into a folder beside it before a purge, and
 * puts such a copy back. BackUpBase fills a BackupListing as it copies and writes it last, so
 * ReadListing can refuse a folder whose copy was cut short. RestoreBase and UndoRun share
 * PutBackBase, which checks the listed files, stages them beside their places, then renames them
 * in and removes what the backup lacks. RestoreBase takes the run's lock and keeps the backup;
 * UndoRun takes no lock and deletes the backup at the end.
 */
#include "app/run/base_backup.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <vector>

#include "app/run/backup_listing.h"
#include "app/run/base_confinement.h"
#include "app/run/import_run.h"
#include "app/run/purge.h"
#include "database/prescription_table.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/exclusive_file_lock.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/whole_file.h"

namespace app {
namespace {

using platform::Ansi;
using platform::AnsiToQString;
using platform::FileError;
using platform::PathFromQString;
using platform::PathToQString;
using platform::QStringToAnsi;

const char kBackupInfix[] = ".backup-";
const char kListingBeingWritten[] = "qnimport-backup.new";
// Beside each place a restore writes to, on the same disk: the files to put
// back, before they are renamed into place.
const char kStagingFolder[] = "QNIMPORT.RST";

// The message has no final stop, because StageAll and BackUpBase add one before their own
// sentence.
[[noreturn]] void Fail(const char* what, const QString& path, int error) {
  throw FileError(Ansi(what) + QStringToAnsi(path) + " : " + platform::IoErrorText(error));
}

// One spelling per folder, since PutBackBase compares the result as text: "/data/x/../cabinet/"
// becomes "/data/cabinet". Links are not resolved, and an empty name means the current folder.
QString AbsoluteFolder(const std::string& folder) {
  return QDir::cleanPath(QDir(PathToQString(folder.empty() ? std::string(".") : folder)).absolutePath());
}

QString Join(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

QFileInfo Entry(const QString& path) { return QFileInfo(path); }

// The names in `folder` of its regular files (not links, not folders),
// sorted; none when the folder cannot be listed.
QStringList FilesOf(const QString& folder) {
  std::vector<std::string> names;
  platform::Env::Current().List(PathFromQString(folder), names);
  QStringList kept;
  for (const std::string& name : names) {
    const QString entry = PathToQString(name);
    const QFileInfo info = Entry(Join(folder, entry));
    // isFile follows links and holds for a link to a regular file, hence the second test.
    if (info.isFile() && !info.isSymLink()) kept << entry;
  }
  kept.sort();
  return kept;
}

// The entry of `folder` named `name` whatever its case; `name` itself when
// there is none.
QString NamedEntryOf(const QString& folder, const char* name) {
  std::vector<std::string> names;
  platform::Env::Current().List(PathFromQString(folder), names);
  for (const std::string& entry : names) {
    const QString candidate = PathToQString(entry);
    if (candidate.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return candidate;
  }
  return QLatin1String(name);
}

// On a case-sensitive disk the folder may be spelt "LETTERS"; the first entry that matches is
// taken. A base without one gets the path of "Letters", where FilesOf finds nothing.
QString LettersFolderOf(const QString& base) { return Join(base, NamedEntryOf(base, "Letters")); }

// Reads the file through the current Env: its size and SHA-256.
ListedFile Summed(const QString& folder, const QString& name) {
  const QString path = Join(folder, name);
  int error = 0;
  std::unique_ptr<platform::EnvFile> file =
      platform::Env::Current().Open(PathFromQString(path), platform::OpenMode::Read, error);
  if (!file) Fail("Impossible d'ouvrir le fichier ", path, error);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<char> buffer(1 << 20);
  ListedFile summed{name, 0, {}};
  for (;;) {
    std::size_t done = 0;
    // summed.size is both the total so far and the offset of the next read.
    if ((error = file->ReadAt(summed.size, buffer.data(), buffer.size(), done)) != 0) {
      Fail("Erreur de lecture du fichier ", path, error);
    }
    hash.addData(QByteArrayView(buffer.data(), static_cast<qsizetype>(done)));
    summed.size += static_cast<qint64>(done);
    // A read that does not fill the buffer is taken as the end. A file of exactly 1048576 bytes
    // fills it once, then a second read gives 0 bytes and ends the loop.
    if (done < buffer.size()) break;
  }
  summed.sha256 = hash.result().toHex();
  return summed;
}

void CreateFolder(const QString& folder) {
  if (const int error = platform::Env::Current().CreateFolder(PathFromQString(folder))) {
    Fail("Impossible de créer le dossier ", folder, error);
  }
}

// A folder of the program's own making, emptied and removed. What cannot be
// removed stays (the error that made us give up is the one to report).
void RemoveOwnFolder(const QString& folder) {
  platform::Env& env = platform::Env::Current();
  std::vector<std::string> names;
  env.List(PathFromQString(folder), names);
  for (const std::string& name : names) {
    const QString path = Join(folder, PathToQString(name));
    // isDir follows links too. A link to a folder is removed as an entry and not entered, or the
    // files of the folder it points to would be deleted.
    if (Entry(path).isDir() && !Entry(path).isSymLink()) {
      RemoveOwnFolder(path);
    } else {
      env.Remove(PathFromQString(path));
    }
  }
  env.RemoveFolder(PathFromQString(folder));
}

// A new folder beside the base, named after the base and `now`.
QString CreateBackupFolder(const QString& base, const QDateTime& now) {
  // The backup goes into the base's parent folder: for /data/cabinet its name starts with
  // /data/cabinet.backup-, the prefix that BackupsOf looks for.
  const QFileInfo info(base);
  const QString stem = Join(info.absolutePath(), info.fileName() + QLatin1String(kBackupInfix) +
                                                     now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
  QString folder = stem;
  // A second backup within the same second finds the name in use and ends in "-2", a third in
  // "-3".
  for (int suffix = 2; QFileInfo::exists(folder); ++suffix) folder = stem + QStringLiteral("-%1").arg(suffix);
  CreateFolder(folder);
  return folder;
}

ListedFile CopyInto(const QString& from, const QString& name, const QString& to) {
  platform::CopyFile(PathFromQString(Join(from, name)), PathFromQString(Join(to, name)));
  // Summed from the copy rather than the source, so that the listing describes the very bytes a
  // restore will read.
  return Summed(to, name);
}

void WriteListing(const QString& backup, const BackupListing& listing) {
  // Written under another name and renamed once whole: the final name is what marks the backup as
  // complete, so it must not appear on a half-written list.
  const QString path = Join(backup, QLatin1String(kListingBeingWritten));
  const QByteArray text = ListingText(listing);
  if (const int error =
          platform::WriteWholeFile(PathFromQString(path), std::string_view(text.constData(), text.size()))) {
    Fail("Impossible d'écrire le fichier ", path, error);
  }
  const QString listingPath = Join(backup, QLatin1String(kBackupListingName));
  if (const int error = platform::Env::Current().Rename(PathFromQString(path), PathFromQString(listingPath), true)) {
    Fail("Impossible d'écrire le fichier ", listingPath, error);
  }
  platform::Env::Current().SyncFolder(PathFromQString(backup));
}

void CopyBase(BackupListing& listing, const QString& backup) {
  for (const QString& name : FilesOf(listing.tables)) {
    if (IsBackedUpFileName(name, listing.tableNames)) listing.files.push_back(CopyInto(listing.tables, name, backup));
  }
  // The settings file comes from the base folder even when the tables are in another one. Both
  // kinds lie side by side at the top of the backup.
  for (const QString& name : FilesOf(listing.base)) {
    if (IsSettingsFileName(name)) listing.settings.push_back(CopyInto(listing.base, name, backup));
  }
  const QString letters = LettersFolderOf(listing.base);
  const QString kept = Join(backup, QLatin1String(kBackupLettersFolder));
  // Made even when the base has no letters. The letters need a folder of their own, as a document
  // could bear the name of a table's file.
  CreateFolder(kept);
  for (const QString& name : FilesOf(letters)) listing.letters.push_back(CopyInto(letters, name, kept));
}

// ---- Restore ------------------------------------------------------------

std::string NothingChanged() { return Ansi(" Rien n'a été modifié dans la base."); }

BackupListing ReadListing(const QString& backup) {
  std::string bytes;
  const int error = platform::ReadWholeFile(PathFromQString(Join(backup, QLatin1String(kBackupListingName))), bytes);
  if (error != 0) {
    // The folder's name only chooses the message: one holding ".backup-" is reported as a copy cut
    // short, another as no backup at all.
    if (QFileInfo(backup).fileName().contains(QLatin1String(kBackupInfix))) {
      throw FileError(Ansi("La sauvegarde ") + QStringToAnsi(backup) + Ansi(" est incomplète : sa liste ") +
                      kBackupListingName +
                      Ansi(" manque, sa copie a été interrompue (avant la purge de la base). Elle n'est pas "
                           "utilisée : nommez une autre sauvegarde.") +
                      NothingChanged());
    }
    throw FileError(Ansi("Le dossier ") + QStringToAnsi(backup) +
                    Ansi(" n'est pas une sauvegarde de base : il ne contient pas de ") + kBackupListingName + ".");
  }
  BackupListing listing;
  QString refused;
  if (!ParseListing(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), listing, refused)) {
    // A damaged file may be a single huge line, so the message shows at most 200 characters of it.
    throw FileError(Ansi("La liste ") + kBackupListingName + Ansi(" de la sauvegarde ") + QStringToAnsi(backup) +
                    Ansi(" n'est pas celle d'une sauvegarde de cette version de qnimport, ou a été modifiée : "
                         "la ligne « ") +
                    QStringToAnsi(refused.left(200)) + Ansi(" » est refusée.") + NothingChanged());
  }
  return listing;
}

// One file to put back: from the backup, through the staging folder beside
// its place, to its place.
struct PutBack {
  QString from;
  qint64 size;
  QByteArray sha256;
  // Shared by the files that go to the same place; StageAll makes it once.
  QString stagingFolder;
  // The file's path while it waits in stagingFolder, already under its final name.
  QString staged;
  QString to;
};

// Only works out paths and touches nothing on disk. For PATIENTS.DB and the place /data/cabinet,
// the file is staged as /data/cabinet/QNIMPORT.RST/PATIENTS.DB and ends as
// /data/cabinet/PATIENTS.DB.
void AddPutBacks(const QString& backupFolder, const std::vector<ListedFile>& files, const QString& place,
                 std::vector<PutBack>& all) {
  const QString staging = Join(place, QLatin1String(kStagingFolder));
  for (const ListedFile& file : files) {
    all.push_back({Join(backupFolder, file.name), file.size, file.sha256, staging, Join(staging, file.name),
                   Join(place, file.name)});
  }
}

// The link test comes first because isFile and size would answer for the link's target. The size
// is compared before the sum, so a file of another length is refused without being read.
void CheckWhole(const PutBack& file) {
  const QFileInfo info = Entry(file.from);
  const char* fault = nullptr;
  if (info.isSymLink()) {
    fault = " de la sauvegarde est un lien : une sauvegarde n'en contient pas.";
  } else if (!info.isFile()) {
    fault = " de la sauvegarde manque.";
  } else if (info.size() != file.size || Summed(info.absolutePath(), info.fileName()).sha256 != file.sha256) {
    fault = " de la sauvegarde n'est plus celui qui a été sauvegardé (taille ou contenu changé).";
  }
  if (fault != nullptr) {
    throw FileError(Ansi("Le fichier ") + QStringToAnsi(file.from) + Ansi(fault) + NothingChanged());
  }
}

void RefuseLinkedFolder(const QString& folder) {
  if (Entry(folder).isSymLink()) {
    throw FileError(Ansi("Le dossier ") + QStringToAnsi(folder) +
                    Ansi(" de la base est un lien vers un autre dossier : la restauration ne passe pas par un "
                         "lien. Remplacez le lien par le dossier lui-même.") +
                    NothingChanged());
  }
}

// A document of the base's Letters folder that is a link: the backup holds
// none (it copies regular files only), so putting the documents back would
// leave it, or write through it.
void RefuseLinkedDocuments(const QString& letters) {
  std::vector<std::string> names;
  platform::Env::Current().List(PathFromQString(letters), names);
  for (const std::string& name : names) {
    if (!Entry(Join(letters, PathToQString(name))).isSymLink()) continue;
    throw FileError(Ansi("Le fichier ") + QStringToAnsi(letters) + "/" + platform::ShownPath(name) +
                    Ansi(" de la base est un lien : la restauration ne passe pas par un lien, et la sauvegarde "
                         "n'en contient pas. Retirez le lien (ou remplacez-le par le fichier lui-même), puis "
                         "relancez la restauration.") +
                    NothingChanged());
  }
}

// A hard link where the disk allows, else a copy.
void Stage(const PutBack& file, bool link) {
  if (link && ::link(PathFromQString(file.from).c_str(), PathFromQString(file.staged).c_str()) == 0) {
    return;
  }
  platform::CopyFile(PathFromQString(file.from), PathFromQString(file.staged));
}

void StageAll(const std::vector<PutBack>& files, bool link) {
  QStringList folders;
  // When the tables are in the base folder itself, table files and the settings file share one
  // staging folder, which is listed once here.
  for (const PutBack& file : files) {
    if (!folders.contains(file.stagingFolder)) folders << file.stagingFolder;
  }
  try {
    for (const QString& folder : folders) {
      if (QFileInfo::exists(folder)) RemoveOwnFolder(folder);  // a restore's, cut short
      CreateFolder(folder);
    }
    for (const PutBack& file : files) Stage(file, link);
  } catch (const FileError& error) {
    // Dropping the staging folders is enough to undo this step, since no file of the base has been
    // renamed over yet. Folders not yet made are passed over silently by RemoveOwnFolder.
    for (const QString& folder : folders) RemoveOwnFolder(folder);
    throw FileError(std::string(error.what()) + "." + NothingChanged());
  }
}

void Remove(const QString& path) {
  if (const int error = platform::Env::Current().Remove(PathFromQString(path))) {
    Fail("Impossible de supprimer le fichier ", path, error);
  }
}

bool Holds(const std::vector<ListedFile>& files, const QString& name) {
  for (const ListedFile& file : files) {
    if (file.name == name) return true;
  }
  return false;
}

// The first step that changes the base. After a failed rename the base holds a mix of old and new
// files, but the backup still has all of its own, since only staged entries are moved. Running the
// restore again clears the leftover staging folders and starts from the beginning.
void Commit(const BackupListing& listing, const std::vector<PutBack>& files) {
  platform::Env& env = platform::Env::Current();
  for (const PutBack& file : files) {
    if (const int error = env.Rename(PathFromQString(file.staged), PathFromQString(file.to), true)) {
      throw FileError(Ansi("La restauration est restée inachevée : ") + QStringToAnsi(file.to) + " : " +
                      platform::IoErrorText(error) + Ansi(". Relancez-la : la sauvegarde est intacte."));
    }
  }
  // A file of a listed table that the backup lacks was not there when the backup was made, so it
  // goes. Files of tables outside the listing stay as they are.
  for (const QString& name : FilesOf(listing.tables)) {
    if (IsBackedUpFileName(name, listing.tableNames) && !Holds(listing.files, name)) Remove(Join(listing.tables, name));
  }
  const QString letters = LettersFolderOf(listing.base);
  // No filter by table here: each regular file that the backup lacks is removed. The staging
  // folder lies in this folder too, but FilesOf leaves folders out.
  for (const QString& name : FilesOf(letters)) {
    if (!Holds(listing.letters, name)) Remove(Join(letters, name));
  }
  for (const PutBack& file : files) {
    // Many files share a staging folder; once the first has had it removed, the test skips it for
    // the others.
    if (QFileInfo::exists(file.stagingFolder)) RemoveOwnFolder(file.stagingFolder);
  }
  env.SyncFolder(PathFromQString(listing.tables));
}

// The order matters: the refusals and checks come first, then the staging, and Commit last, so
// that the messages saying nothing was changed in the base hold true. With `link`, staged files
// may be hard links to the backup's.
void PutBackBase(const std::string& baseFolder, const std::string& backupFolder, bool link) {
  const QString base = AbsoluteFolder(baseFolder);
  const QString backup = PathToQString(backupFolder);
  const BackupListing listing = ReadListing(backup);
  // The listing says where the tables go, so it must belong to the base that was asked for. A base
  // moved to another path since its backup is refused as well.
  if (listing.base != base) {
    throw FileError(Ansi("La sauvegarde ") + platform::ShownPath(backupFolder) + Ansi(" est celle de la base ") +
                    QStringToAnsi(listing.base) + Ansi(", pas de ") + QStringToAnsi(base) + ".");
  }
  RefuseLinkedFolder(listing.tables);
  RefuseLinkedFolder(LettersFolderOf(base));
  RefuseLinkedDocuments(LettersFolderOf(base));
  std::vector<PutBack> files;
  AddPutBacks(backup, listing.files, listing.tables, files);
  AddPutBacks(backup, listing.settings, base, files);
  AddPutBacks(Join(backup, QLatin1String(kBackupLettersFolder)), listing.letters, LettersFolderOf(base), files);
  // A pass of its own over all the files: a damaged last file stops the restore before the first
  // one is staged.
  for (const PutBack& file : files) CheckWhole(file);
  StageAll(files, link);
  Commit(listing, files);
}

std::unique_ptr<platform::ExclusiveFileLock> HoldForRestore(const std::string& baseFolder) {
  auto lock = platform::ExclusiveFileLock::TryAcquire(platform::AddBackslash(baseFolder) + kRunLockFileName);
  if (!lock) {
    throw FileError(Ansi("Une importation est en cours sur cette base : attendez qu'elle se termine avant de la "
                         "restaurer."));
  }
  return lock;
}

}  // namespace

// BackUpBase copies only files whose table is named here, so a table that a run writes but this
// list lacks could not be put back. A name given twice does no harm, as BackUpBase gathers the
// names in a set.
std::vector<std::string> TablesWrittenByARun(const std::string& baseFolder, const std::vector<std::string>& listed,
                                             bool isSqlBase) {
  std::vector<std::string> tables = PurgedTables();
  tables.insert(tables.end(), {"CPBANKS", "ID_VALUES"});
  for (const std::string& table : DataTablesOf(listed, isSqlBase)) tables.push_back(table);
  const std::string prescriptions = database::RechercherTablePrescription(baseFolder);
  if (prescriptions != database::kNoPrescriptionTable) tables.push_back(prescriptions);
  return tables;
}

std::string BackUpBase(const BackupPlan& plan, const QDateTime& now) {
  BackupListing listing;
  listing.base = AbsoluteFolder(plan.baseFolder);
  // An empty tablesFolder means that the tables are in the base folder.
  listing.tables = AbsoluteFolder(plan.tablesFolder.empty() ? plan.baseFolder : plan.tablesFolder);
  for (const std::string& table : plan.tables) listing.tableNames.insert(AnsiToQString(table).toUpper());
  // Declared outside the try so that the handler can tell whether a folder was made: it is still
  // empty when CreateBackupFolder itself failed.
  QString backup;
  try {
    backup = CreateBackupFolder(listing.base, now);
    CopyBase(listing, backup);
    WriteListing(backup, listing);
  } catch (const FileError& error) {
    if (!backup.isEmpty()) RemoveOwnFolder(backup);
    throw FileError(Ansi("La sauvegarde de la base avant la purge n'a pas pu être faite : ") + error.what() +
                    Ansi(". Rien n'a été supprimé de la base : libérez de la place ou donnez les droits "
                         "d'écriture sur le dossier ") +
                    QStringToAnsi(QFileInfo(listing.base).absolutePath()) + Ansi(", puis relancez l'importation."));
  }
  return PathFromQString(backup);
}

// Backups cut short are listed along with whole ones; IsCompleteBackup tells them apart.
std::vector<std::string> BackupsOf(const std::string& baseFolder) {
  const QFileInfo base(AbsoluteFolder(baseFolder));
  const QString prefix = base.fileName() + QLatin1String(kBackupInfix);
  std::vector<std::string> names;
  platform::Env::Current().List(PathFromQString(base.absolutePath()), names);
  QStringList backups;
  for (const std::string& name : names) {
    const QString entry = PathToQString(name);
    const QFileInfo info = Entry(Join(base.absolutePath(), entry));
    if (entry.startsWith(prefix) && info.isDir() && !info.isSymLink()) backups << entry;
  }
  // The time stamp has a fixed width, so text order puts the oldest stamp first. Suffixes sort as
  // text as well, "-10" before "-2".
  backups.sort();
  std::vector<std::string> paths;
  for (const QString& name : backups) paths.push_back(PathFromQString(Join(base.absolutePath(), name)));
  return paths;
}

// The listing's presence is enough, because its rename comes after all the copies. What it says is
// judged only when ReadListing reads it.
bool IsCompleteBackup(const std::string& backupFolder) {
  return platform::FileExists(platform::AddBackslash(backupFolder) + kBackupListingName);
}

void RestoreBase(const std::string& baseFolder, const std::string& backupFolder) {
  // Kept in a local so that the lock lasts until the restore has ended, also when it ends by an
  // exception.
  const auto lock = HoldForRestore(baseFolder);
  // Copies, not hard links: the backup is kept, and a link would make it share its data with the
  // base's file, so that a later write in place to the base would change the backup too.
  PutBackBase(baseFolder, backupFolder, false);
}

void DiscardBackup(const std::string& backupFolder) { RemoveOwnFolder(PathToQString(backupFolder)); }

void UndoRun(const std::string& baseFolder, const std::string& backupFolder) {
  // Hard links will do here and spare copying the data, as the backup's own names are removed
  // right after. If this call throws, the backup is not deleted and can still be restored.
  PutBackBase(baseFolder, backupFolder, true);
  RemoveOwnFolder(PathToQString(backupFolder));
}

}  // namespace app
