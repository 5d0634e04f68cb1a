// The shared Paradox sample tables that the table tests read:
// $QNIMPORT_SHARED_DIR/paradox-samples, the one place the tests look for
// them.
#pragma once

#include <string>

namespace testing_support {

// The samples folder; empty, with a failure of the calling test that says
// what to set, when QNIMPORT_SHARED_DIR is unset or holds no samples.
//
//   const std::string samples = ParadoxSamplesDir();
//   ASSERT_FALSE(samples.empty());
std::string ParadoxSamplesDir();

}  // namespace testing_support
