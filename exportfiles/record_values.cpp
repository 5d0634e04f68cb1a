/*
 * Reads one value of a record after a bounds check; the reference returned points into `values`
 * itself, not a copy.
 */
#include "exportfiles/record_values.h"

#include "platform/errors.h"

namespace exportfiles {

const std::string& ValueAt(const std::vector<std::string>& values, size_t index) {
  if (index >= values.size()) {
    throw platform::ListIndexError("Index de liste hors limites (" + std::to_string(index) + ")");
  }
  return values[index];
}

}  // namespace exportfiles
