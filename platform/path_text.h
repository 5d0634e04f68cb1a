// Paths and the program's texts, kept apart.
//
// A path is the file system's own name of a file or folder: its bytes
// (UTF-8), in a std::string, whatever characters it holds, exactly as the
// user typed or chose it; every function that takes a path hands it to the
// system as it is. The program's texts are Windows-1252 (ansi_text.h):
// messages, log lines, the export's values, the names of tables and
// documents, the content of the base's settings files. The two meet only
// here:
//
//   const std::string path = AddBackslash(lettersFolder) + PathName(documentName) + ".RTF";
//   throw FileError(Ansi("Impossible d'ouvrir le fichier ") + ShownPath(path));
//
// A shown path is for reading only: it never reaches the disk again.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

// A Windows-1252 name (a table, a document of the export, a folder named in
// a settings file) as the part of a path that names it on disk.
std::string PathName(std::string_view ansiName);

// The path in a Windows-1252 text: the characters Windows-1252 cannot hold
// are shown as '?' (and so are bytes that are no UTF-8); "cab-ő" shows as
// "cab-?", which names another folder: never open what a message shows.
std::string ShownPath(std::string_view path);

// A path given as Unicode (the command line, a window's field) and back.
std::string PathFromQString(const QString& path);
QString PathToQString(std::string_view path);

}  // namespace platform
