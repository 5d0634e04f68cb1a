// pxlib against the program's own engine on a Paradox base of a test.
#pragma once

#include <string>

#include "tests/support/test_base.h"

namespace testing_support {

// Expects pxlib to read the table (its .DB and .MB) as the engine reads it
// through the base's connection: the same rows in the same order, every
// value equal, pxlib's texts taken from the table's code page. The
// connection is released afterwards.
void ExpectPxlibReadsAsTheEngine(TestBase& base, const std::string& table);

}  // namespace testing_support
