// The names of a folder's entries by their upper-cased form, read once and
// read again only when the folder changes, so that finding many names in a
// large folder without regard to letter case costs one listing, not one per
// name.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The names in `folder` whose upper-cased form is that of `name` (names as
// the file system spells them, letter case that of Windows-1252), in byte
// order. Entries whose name on disk is not UTF-8, or that Windows-1252
// cannot spell, are left out, and such a `name` finds none. Empty when there is no such
// folder; raises FileError naming it when it is there but cannot be read
// (its files would pass for missing). The listing of each folder is kept for the process and checked
// against the folder's modification time at each call.
std::vector<std::string> NamesIgnoringCase(const std::string& folder, const std::string& name);

}  // namespace platform
