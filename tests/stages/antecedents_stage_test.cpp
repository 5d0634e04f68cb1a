// The antecedents stage alone, on a base whose ANTECED rows the test wrote,
// in each flavour of base.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ansi_text.h"
#include "stages/stages.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_run_test.h"

namespace {

using platform::Ansi;
using testing_support::StageFixture;
using testing_support::StageRunTest;

class AntecedentsStage : public StageRunTest {
 protected:
  void SetUp() override {
    StageRunTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WriteExport("ANT ANTECEDENT.txt", {"CODE ANTECEDENT;LIBELLE", "1;Asthme", "2;Tabac"});
    ResetAntecedRows();
    stage_ = std::make_unique<StageFixture>(session(), base(), ExportFolder());
  }

  // Patients 1 and 2 with their ANTECED rows, as the patients stage leaves
  // them.
  void ResetAntecedRows() {
    base().Direct().EmptyTable("ANTECED");
    for (int64_t patient : {1, 2}) {
      base().Insert("ANTECED", {"ANTECED_ID", "PATIENTS_ID"},
                    {engine::Value::Integer(patient), engine::Value::Integer(patient)});
    }
    base().CloseDirect();
  }

  StageFixture& stage() { return *stage_; }

  // The AUTRES of each patient.
  std::map<int64_t, std::string> Autres() {
    std::map<int64_t, std::string> autres;
    for (const auto& [id, row] : Rows("ANTECED", "ANTECED_ID"))
      autres[Integer(row, "PATIENTS_ID")] = Text(row, "AUTRES");
    return autres;
  }


 private:
  std::unique_ptr<StageFixture> stage_;
};

TEST_P(AntecedentsStage, ColumnsFoundByNameInTheSecondAndThirdPlaces) {
  const struct {
    std::string header;
    std::string autres;  // of patient 1
    int imported;
  } cases[] = {
      {"CODE;CODE PATIENT;CODE ANTECEDENT", "Asthme\rTabac", 2},
      {"CODE;CODE ANTECEDENT;CODE PATIENT", "Asthme\rTabac", 2},
      // The first column and those after the third are not read.
      {"CODE PATIENT;CODE;CODE ANTECEDENT", "", 0},
      {"CODE;CODE ANTECEDENT;X;CODE PATIENT", "", 0},
      // Names compared exactly.
      {"CODE;Code Patient;CODE ANTECEDENT", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    // Each record holds 1 in its first column, then patient 1 and
    // antecedent 1 or 2 in the order of the header.
    const bool patientSecond = c.header.find(";CODE PATIENT;") != std::string::npos;
    const auto record = [&](const std::string& antecedent) {
      return patientSecond ? "1;1;" + antecedent + ";1" : "1;" + antecedent + ";1;1";
    };
    WriteExport("ANT ANTECEDENT PATIENT.txt", {c.header, record("1"), record("2")});
    ResetAntecedRows();
    const std::optional<std::string> error = stage().Run(stages::ImportAntecedents);
    ASSERT_FALSE(error) << *error;

    EXPECT_EQ(Autres().at(1), c.autres);
    const std::vector<std::string>& log = stage().view().LogLines();
    const std::string countLine = std::to_string(c.imported) + Ansi(" antécédents importés");
    EXPECT_EQ(log, std::vector<std::string>{countLine});
    // A progress line per antecedent imported, none for a skipped record.
    std::vector<std::string> expectedStatuses = {Ansi("Importation des antécédents")};
    for (int n = 1; n <= c.imported; ++n)
      expectedStatuses.push_back(std::to_string(n) +
                                 Ansi(" : antécédents du patient n°1  importés"));
    EXPECT_EQ(stage().view().StatusHistory(), expectedStatuses);
    EXPECT_GE(stage().view().YieldCount(), c.imported);
  }
}

TEST_P(AntecedentsStage, NonNumericPatientCodeEndsTheStage) {
  WriteExport("ANT ANTECEDENT PATIENT.txt",
              {"CODE;CODE PATIENT;CODE ANTECEDENT", "1;1;1", "2;deux;2", "3;2;2"});
  const std::optional<std::string> error = stage().Run(stages::ImportAntecedents);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, Ansi("'deux' n'est pas une valeur entière correcte"));
  // What was written before the error stays.
  const std::map<int64_t, std::string> expected = {{1, "Asthme"}, {2, ""}};
  EXPECT_EQ(Autres(), expected);
  EXPECT_TRUE(stage().view().LogLines().empty());
}

TEST_P(AntecedentsStage, AStopLeavesTheRecordsReadBeforeItWritten) {
  // The labels are gathered and written at the stage's end: a stop in the
  // middle still leaves every record before it in the base.
  WriteExport("ANT ANTECEDENT PATIENT.txt", {"CODE;CODE PATIENT;CODE ANTECEDENT", "1;1;1", "2;2;2", "3;1;2", "4;2;1"});
  stage().CloseAtYield(3);
  const std::optional<std::string> error = stage().Run(stages::ImportAntecedents);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "fermeture du programme");
  const std::map<int64_t, std::string> expected = {{1, "Asthme\rTabac"}, {2, "Tabac"}};
  EXPECT_EQ(Autres(), expected);
  EXPECT_TRUE(stage().view().LogLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Bases, AntecedentsStage, QN_BASE_FLAVOURS);

}  // namespace
