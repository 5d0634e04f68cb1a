/*
 * Finds a folder of shared samples through an environment variable and, when it is absent, marks
 * the running test as skipped or failed.
 */
#include "tests/support/shared_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// GTEST_SKIP returns from the function it is written in: this one.
void Skip(const std::string& why) { GTEST_SKIP() << why; }

}  // namespace

std::string SharedDirOrSkip(const std::string& inside) {
  const std::string shared = Variable("QNIMPORT_SHARED_DIR");
  const std::string folder = shared + "/" + inside;
  if (!shared.empty() && std::filesystem::is_directory(folder)) return folder;

  const std::string looked = shared.empty() ? "QNIMPORT_SHARED_DIR is not set"
                                            : folder + " is not a folder (QNIMPORT_SHARED_DIR=" + shared + ")";
  const std::string why = looked + ": set QNIMPORT_SHARED_DIR to the shared folder that holds " + inside +
                          " (scripts/test.sh takes shared/ beside the checkout)";
  // Just the exact text "true" selects the failure; CI=1 still skips. Either way control comes
  // back here, since GTEST_SKIP leaves only Skip(), so the caller has to test for the empty result
  // and return itself.
  if (Variable("CI") == "true")
    ADD_FAILURE() << why;
  else
    Skip(why);
  return {};
}

}  // namespace testing_support
