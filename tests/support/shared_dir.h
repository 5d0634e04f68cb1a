// The sample files that live outside the tree, in the shared folder named by
// QNIMPORT_SHARED_DIR (scripts/test.sh takes the `shared/` folder beside the
// checkout): the Paradox sample tables, the stand-in servers. A fresh clone
// has none; the tests that need them skip, saying where they looked and what
// to set, and fail instead under CI=true, where the folder must be there.
#pragma once

#include <string>

namespace testing_support {

// $QNIMPORT_SHARED_DIR/`inside` when it is a folder. Otherwise empty, with
// the calling test skipped (failed under CI=true); the test returns at once:
//
//   const std::string samples = testing_support::SharedDirOrSkip("paradox-samples");
//   if (samples.empty()) return;
std::string SharedDirOrSkip(const std::string& inside);

}  // namespace testing_support
