// Every file of a folder and its subfolders, read back byte for byte: what a
// test compares to tell that a run changed a folder, or left it as it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>

class QRegularExpression;

namespace testing_support {

// Files by their path relative to the folder, hidden ones included.
using FolderFiles = std::map<QString, QByteArray>;

// The files of `folder` and below; those whose name `leftOut` matches (when
// given) are passed over. A file that cannot be read fails the test.
FolderFiles FilesUnder(const QString& folder, const QRegularExpression* leftOut = nullptr);

}  // namespace testing_support
