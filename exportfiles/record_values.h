// Safe access to the values of a record, which may hold fewer values than
// its file has columns.
#pragma once

#include <string>
#include <vector>

namespace exportfiles {

// The value at `index`. A record without it raises platform::ListIndexError
// "Index de liste hors limites (<index>)".
const std::string& ValueAt(const std::vector<std::string>& values, size_t index);

}  // namespace exportfiles
