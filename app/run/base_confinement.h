// A Paradox base's table files must be its own: a file of the base folder
// that is a symbolic link leading out of it would let the purge empty a
// table of another base.
#pragma once

#include <string>

namespace app {

// Raises platform::FileError naming the first table file (.DB, .MB, .PX and
// the other files of a table) of `folder` that leads out of the folder,
// with what to do about it. Nothing is changed.
void CheckTablesStayInside(const std::string& folder);

}  // namespace app
