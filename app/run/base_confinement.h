// A Paradox base's files must be its own: a file of the base folder that is
// a symbolic link leading out of it would let the purge empty a table of
// another base, and a Letters or NetWork folder that is such a link would
// let the run write and remove documents and control files elsewhere.
#pragma once

#include <QString>
#include <string>

namespace app {

// Whether `name` is of one of the kinds of files a Paradox table is made
// of: .DB, .MB, .PX, .VAL, .TV, .FAM, .Xnn, .Ynn, .FLD, and the writer's
// journal .qnj.
bool IsTableFileName(const QString& name);

// Raises platform::FileError naming the first table file of `folder` that
// leads out of the folder, with what to do about it. Nothing is changed.
void CheckTablesStayInside(const std::string& folder);

// Raises platform::FileError when the folder `name` of `baseFolder`
// (Letters, NetWork, whatever the case of its name) is a symbolic link, or
// holds one, whether it leads out of the folder or to another of its
// files: nothing of the base is written through a link. Nothing is
// changed.
void CheckFolderStaysInside(const std::string& baseFolder, const char* name);

}  // namespace app
