/*
 * Gives each flavour the text that names its test cases and stands for it in failure messages.
 */
#include "tests/support/flavour.h"

namespace testing_support {

std::string FlavourName(Flavour flavour) {
  switch (flavour) {
    case Flavour::Paradox: return "Paradox";
    case Flavour::Sqlite: return "Sqlite";
    case Flavour::Postgres: return "Postgres";
    case Flavour::PostgresOdbc: return "PostgresOdbc";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

std::string FlavourTestName(const testing::TestParamInfo<Flavour>& info) { return FlavourName(info.param); }

}  // namespace testing_support
