// The reference lists the stages look codes up in, declared once
// (stages/run_rules.h), against what the stages do: a record short of
// values before the code's own record stops the lookup, so the check
// refuses the run and a run past the check stops; after it, no lookup
// meets it, and both let the run go.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ansi_text.h"
#include "stages/run_rules.h"
#include "tests/support/stage_run_test.h"

namespace {

using testing_support::StageRunTest;

class LabelLookupsRun : public StageRunTest {};

// A record of each stage's file that looks code 5 up: its own code first.
const std::map<std::string, std::pair<std::string, std::string>> kRecordStart = {
    {"ADR CARNET ADRESSE.txt", {"CODE CARNET ADRESSE;NOM", "77;X"}},
    {"GLB PATIENT.txt", {"CODE PATIENT;NOM", "5;X"}},
    // The antecedents stage reads its second and third columns only.
    {"ANT ANTECEDENT PATIENT.txt", {"AUTRE;CODE PATIENT", "1;5"}},
};

TEST_P(LabelLookupsRun, AShortRecordStopsTheRunOnlyWhereALookupMeetsIt) {
  for (const stages::LabelLookup& lookup : stages::LabelLookups()) {
    SCOPED_TRACE(std::string(lookup.file) + ", " + lookup.column);
    const auto& [header, record] = kRecordStart.at(lookup.file);
    WriteExport(lookup.file, {header + ";" + lookup.column, record + ";5"});
    const std::string referenceHeader = std::string(lookup.column) + ";" + stages::kLabelColumn;

    WriteExport(lookup.referenceFile, {referenceHeader, "5;Cinq", "6"});
    const app::RunResult passed = Run();
    EXPECT_EQ(passed.outcome, app::RunOutcome::Completed) << passed.message;

    WriteExport(lookup.referenceFile, {referenceHeader, "6", "5;Cinq"});
    ExpectTheCheckRefuses(lookup.file);
    const std::string stop = platform::Ansi("Index de liste hors limites (1) : la ligne 2 de \"") +
                             lookup.referenceFile +
                             "\" a moins de valeurs que de colonnes. Corrigez ou exportez de nouveau ce fichier.";
    bool named = false;
    for (const std::string& finding : Findings()) {
      named = named || finding.find(std::string("colonne ") + lookup.column + " : " + stop) != std::string::npos;
    }
    EXPECT_TRUE(named) << "no finding names the lookup";
    const app::RunResult stopped = RunPastTheCheck();
    EXPECT_EQ(stopped.outcome, app::RunOutcome::Failed);
    EXPECT_EQ(ErrorBoxText(), FailureText(stop));

    WriteExport(lookup.file, {header});
    WriteExport(lookup.referenceFile, {referenceHeader});
  }
}

// A lookup is the same on every base: Paradox and SQLite suffice.
INSTANTIATE_TEST_SUITE_P(Bases, LabelLookupsRun,
                         testing::Values(testing_support::Flavour::Paradox, testing_support::Flavour::Sqlite),
                         testing_support::FlavourTestName);

}  // namespace
