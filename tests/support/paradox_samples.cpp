/*
 * Builds the samples path from the environment and records a test failure itself when there is no
 * such folder.
 */
#include "tests/support/paradox_samples.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {

std::string ParadoxSamplesDir() {
  const char* shared = std::getenv("QNIMPORT_SHARED_DIR");
  // An empty variable counts as unset, or the path would become "/paradox-samples" at the root.
  if (shared == nullptr || *shared == '\0') {
    // Not FAIL(), which returns without a value.
    ADD_FAILURE() << "QNIMPORT_SHARED_DIR is not set: set it to the shared folder that holds paradox-samples";
    return {};
  }
  const std::string samples = std::string(shared) + "/paradox-samples";
  if (!std::filesystem::is_directory(samples)) {
    ADD_FAILURE() << samples << " is not a folder: QNIMPORT_SHARED_DIR must name the shared folder that holds "
                  << "paradox-samples";
    return {};
  }
  return samples;
}

}  // namespace testing_support
