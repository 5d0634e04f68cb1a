/*
 * Walks a folder and its subfolders and keys file contents by relative path, so two snapshots
 * compare directly.
 */
#include "tests/support/folder_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace testing_support {

FolderFiles FilesUnder(const QString& folder, const QRegularExpression* leftOut) {
  FolderFiles files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (leftOut != nullptr && leftOut->match(it.fileName()).hasMatch()) continue;
    QFile file(path);
    // ASSERT needs a void function, hence EXPECT; an unreadable file still gets an entry.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    files[QDir(folder).relativeFilePath(path)] = file.readAll();
  }
  return files;
}

}  // namespace testing_support
