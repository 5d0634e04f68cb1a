/*
 * Goes through the symbolic links among a folder's table files and raises an error at the first
 * whose resolved target is not under the folder's own resolved path.
 */
#include "app/run/base_confinement.h"

#include <QDir>
#include <QFileInfo>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace app {
namespace {

// The extensions of the files a Paradox table is made of.
bool IsTableFile(const QString& name) {
  static const QStringList kSuffixes = {"DB", "MB", "PX", "VAL", "TV", "FAM"};
  const QString suffix = QFileInfo(name).suffix().toUpper();
  // Besides the fixed list, index files match by pattern: three characters starting with X or Y,
  // such as "X01" or "YG0".
  return kSuffixes.contains(suffix) || (suffix.size() == 3 && (suffix[0] == 'X' || suffix[0] == 'Y'));
}

}  // namespace

void CheckTablesStayInside(const std::string& folder) {
  const QDir directory(QString::fromStdString(platform::NativePath(folder.empty() ? "." : folder)));
  // The final slash keeps "/data/base2/A.DB" from passing as inside "/data/base".
  const QString inside = directory.canonicalPath() + "/";
  // QDir::System is needed for links whose target does not exist to be listed.
  const QFileInfoList entries =
      directory.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (!entry.isSymLink() || !IsTableFile(entry.fileName())) continue;
    const QString target = entry.canonicalFilePath();
    // The target is empty for a broken link, which is therefore refused too.
    if (!target.isEmpty() && target.startsWith(inside)) continue;
    throw platform::FileError(
        platform::Ansi("Le fichier ") + platform::QStringToAnsi(entry.fileName()) +
        platform::Ansi(" de la base est un lien qui mène hors du dossier de la base : rien n'a été "
                       "supprimé. Remplacez le lien par la table elle-même, ou retirez-le."));
  }
}

}  // namespace app
