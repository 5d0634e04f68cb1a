/*
 * Refuses a base whose table files, or one of whose named folders, reach other files through
 * symbolic links. Both checks list a folder, compare the canonical target of a link with the
 * folder's own canonical path, and raise platform::FileError at the first link refused. They only
 * read the disk, so a caller must run them before its first write.
 */
#include "app/run/base_confinement.h"

#include <QDir>
#include <QFileInfo>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace app {
namespace {

QDir FolderOf(const std::string& folder) { return QDir(platform::PathToQString(folder.empty() ? "." : folder)); }

// QDir::System keeps links whose target is gone in the list; without it they would go unseen.
QFileInfoList EntriesOf(const QDir& directory) {
  return directory.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// `inside` must end in a slash, or /data/base2/A.DB would pass as inside /data/base. A broken link
// has no canonical path and counts as leading out.
bool LeadsOutOf(const QFileInfo& entry, const QString& inside) {
  const QString target = entry.canonicalFilePath();
  return target.isEmpty() || !target.startsWith(inside);
}

}  // namespace

bool IsTableFileName(const QString& name) {
  static const QStringList kSuffixes = {"DB", "MB", "PX", "VAL", "TV", "FAM", "FLD", "QNJ"};
  const QString suffix = QFileInfo(name).suffix().toUpper();
  // Only the first letter and the length are tested here: X01 and YG0 both pass.
  return kSuffixes.contains(suffix) || (suffix.size() == 3 && (suffix[0] == 'X' || suffix[0] == 'Y'));
}

void CheckTablesStayInside(const std::string& folder) {
  const QDir directory = FolderOf(folder);
  const QString inside = directory.canonicalPath() + "/";
  for (const QFileInfo& entry : EntriesOf(directory)) {
    if (!entry.isSymLink() || !IsTableFileName(entry.fileName())) continue;
    // Unlike the folder check below, a link to another file of the same folder is let through.
    if (!LeadsOutOf(entry, inside)) continue;
    throw platform::FileError(
        platform::Ansi("Le fichier ") + platform::QStringToAnsi(entry.fileName()) +
        platform::Ansi(" de la base est un lien qui mène hors du dossier de la base : rien n'a été "
                       "supprimé. Remplacez le lien par la table elle-même, ou retirez-le."));
  }
}

void CheckFolderStaysInside(const std::string& baseFolder, const char* name) {
  const QDir base = FolderOf(baseFolder);
  for (const QFileInfo& entry : EntriesOf(base)) {
    // No stop at the first match: where case counts, Letters and LETTERS can stand side by side,
    // and both are checked.
    if (entry.fileName().compare(QLatin1String(name), Qt::CaseInsensitive) != 0) continue;
    const std::string shown = platform::QStringToAnsi(entry.fileName());
    // Tested before isDir(), which follows links: a broken link would be skipped as no folder.
    if (entry.isSymLink()) {
      throw platform::FileError(
          platform::Ansi("Le dossier ") + shown +
          platform::Ansi(" de la base est un lien vers un autre dossier : rien n'a été modifié. Remplacez le "
                         "lien par le dossier lui-même, puis relancez l'importation."));
    }
    if (!entry.isDir()) continue;
    const QDir folder(entry.filePath());
    const QString inside = folder.canonicalPath() + "/";
    for (const QFileInfo& inner : EntriesOf(folder)) {
      if (!inner.isSymLink()) continue;
      const std::string file = platform::Ansi("Le fichier ") + shown + "/" + platform::QStringToAnsi(inner.fileName());
      // Either way the link is refused; its target decides only which message is given.
      if (LeadsOutOf(inner, inside)) {
        throw platform::FileError(file +
                                  platform::Ansi(" de la base est un lien qui mène hors de son dossier : rien n'a été "
                                                 "modifié. Remplacez le lien par le fichier lui-même, ou retirez-le, "
                                                 "puis relancez l'importation."));
      }
      // Written through, it would change another document, which the
      // backup and its restore then disagree on.
      throw platform::FileError(file +
                                platform::Ansi(" de la base est un lien vers un autre fichier de son dossier : "
                                               "l'importation n'écrit pas à travers un lien, rien n'a été modifié. "
                                               "Remplacez le lien par une copie du fichier, ou retirez-le, puis "
                                               "relancez l'importation."));
    }
  }
}

}  // namespace app
