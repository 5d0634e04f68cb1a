// The folders are kept as Windows-1252 text, the system's own and that of
// the base's settings files, and reach the file system from it: a folder
// named with a character Windows-1252 cannot hold would be written with a
// '?' in its place and name another folder (an import meant for "cab-ő"
// would empty "cab-?"). Such a folder is refused before anything else.
#pragma once

#include <QString>

namespace app {

// Why `folder` cannot be used, naming the character: "Le nom du dossier
// « cab-ő » contient « ő » (U+0151)..."; empty when it can.
QString FolderNameRefusal(const QString& folder);

}  // namespace app
