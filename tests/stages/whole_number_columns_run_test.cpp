// The code columns that the stages read as whole numbers, declared once
// (stages/run_rules.h), against what the stages do: for each, a record
// whose code is no number is refused by the check before the purge, and a
// run past the check stops on it with the conversion's error. A column
// declared that its stage does not convert, or converts under another
// name, fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ansi_text.h"
#include "stages/run_rules.h"
#include "tests/support/stage_run_test.h"

namespace {

using testing_support::StageRunTest;

class WholeNumberColumnsRun : public StageRunTest {};

TEST_P(WholeNumberColumnsRun, ACodeThatIsNoNumberIsRefusedFirstAndStopsTheRun) {
  for (const stages::WholeNumberColumn& planted : stages::WholeNumberColumns()) {
    SCOPED_TRACE(std::string(planted.file) + ", " + planted.column);
    // A first column that no stage reads as a code, then the file's codes,
    // each "0" but the planted one: the antecedents stage reads its second
    // and third columns only.
    std::string header = "AUTRE";
    std::string record = "1";
    for (const stages::WholeNumberColumn& code : stages::WholeNumberColumns()) {
      if (std::string(code.file) != planted.file) continue;
      header += std::string(";") + code.column;
      record += &code == &planted ? ";x1" : ";0";
    }
    WriteExport(planted.file, {header, record});

    ExpectTheCheckRefuses(planted.file);
    bool named = false;
    for (const std::string& finding : Findings()) {
      named = named || finding.find(std::string("colonne ") + planted.column + " : 'x1'") != std::string::npos;
    }
    EXPECT_TRUE(named) << "no finding names the column";

    const app::RunResult result = RunPastTheCheck();
    EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
    EXPECT_EQ(ErrorBoxText(), FailureText(platform::Ansi("'x1' n'est pas une valeur entière correcte")));
    WriteExport(planted.file, {header});
  }
}

// The conversion is the same on every base: Paradox and SQLite suffice.
INSTANTIATE_TEST_SUITE_P(Bases, WholeNumberColumnsRun,
                         testing::Values(testing_support::Flavour::Paradox, testing_support::Flavour::Sqlite),
                         testing_support::FlavourTestName);

}  // namespace
