// The identifier counters of ID_VALUES on a live base of each flavour.
#include "database/id_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/table.h"
#include "platform/ansi_text.h"
#include "tests/support/base_test.h"
#include "tests/support/setup_fixture.h"

namespace database {
namespace {

using testing_support::Flavour;
using Counters = std::vector<std::pair<std::string, int64_t>>;

// ids_ works on the two queries and the notifier of the fixture, so they are declared before it
// and outlive it. The queries get their database in SetUp, because the base is not there yet when
// the members are built.
class IdValuesTest : public testing_support::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    // A skip or a fatal failure in the base class returns from its SetUp only, not from this one.
    // Without the check, db() would be called although no base was opened.
    if (IsSkipped() || HasFatalFailure()) return;
    query1_.SetDatabase(&db());
    qryIDValues_.SetDatabase(&db());
  }

  // Without the key the table accepts the same KEY_NAME several times, which the test of duplicate
  // counters needs.
  void CreateIdValues(bool keyed) {
    connection().CreateTable(
        {"ID_VALUES", {{"KEY_NAME", engine::FieldType::Alpha, 31}, {"LAST_VALUE", engine::FieldType::Long, 0}},
         keyed ? 1 : 0, {}});
  }

  // The rows are written through a table and not through ids_, so the starting state does not
  // depend on the code under test.
  void AddCounters(const Counters& counters) {
    engine::Table table;
    table.SetDatabase(&db());
    table.SetTableName("ID_VALUES");
    table.Open();
    for (const auto& [name, value] : counters) {
      table.Append();
      table.FieldByName("KEY_NAME").SetString(name);
      table.FieldByName("LAST_VALUE").SetInteger(value);
      table.Post();
    }
    table.Close();
  }

  Counters ReadCounters() {
    engine::Query query;
    query.SetDatabase(&db());
    query.SetSql("SELECT * FROM ID_VALUES");
    query.Open();
    Counters counters;
    for (query.First(); !query.Eof(); query.Next()) {
      counters.emplace_back(query.FieldByName("KEY_NAME").AsString(),
                            query.FieldByName("LAST_VALUE").AsInteger());
    }
    // A SELECT without ORDER BY promises no order, and the flavours may differ. Sorting by name
    // and then by value makes the lists comparable, duplicates included.
    std::sort(counters.begin(), counters.end());
    return counters;
  }

  engine::Query query1_;
  engine::Query qryIDValues_;
  testing_support::RecordingNotifier notifier_;
  IdValues ids_{query1_, qryIDValues_, notifier_};
};

TEST_P(IdValuesTest, UpdateRaisesResetsAndCreatesCounters) {
  CreateIdValues(true);
  AddCounters({{"MEDECINS", 7}, {"MEDTRAIT", 20}, {"CPBANKS", 57}});

  ids_.UpdateIDValues("MEDECINS", 12, false);  // 7 -> 12
  ids_.UpdateIDValues("MEDTRAIT", 12, false);  // 20 stays
  ids_.UpdateIDValues("CPBANKS", 4, true);     // reset lowers
  ids_.UpdateIDValues("medecins", 3, true);    // found in any case, but the base compares exactly
  ids_.UpdateIDValues("LETTERS", 0, true);     // created, whatever reset says
  ids_.UpdateIDValues("PATMEDTR", 9, false);

  // The call for "medecins" leaves no trace: it finds the row, so it inserts nothing, but its
  // UPDATE compares the exact name and changes no row. MEDECINS therefore stays at 12 and does not
  // become 3.
  EXPECT_EQ(ReadCounters(), (Counters{{"CPBANKS", 4}, {"LETTERS", 0}, {"MEDECINS", 12},
                                      {"MEDTRAIT", 20}, {"PATMEDTR", 9}}));
  EXPECT_TRUE(notifier_.shown.empty());
}

TEST_P(IdValuesTest, StoredNameInAnotherCaseIsFoundButNotRewritten) {
  CreateIdValues(true);
  AddCounters({{"Medecins", 7}});
  ids_.UpdateIDValues("MEDECINS", 12, false);
  EXPECT_EQ(ReadCounters(), (Counters{{"Medecins", 7}}));  // no second row either
}

TEST_P(IdValuesTest, LireReadsOneRowOrCreatesTheCounterAtZero) {
  CreateIdValues(false);
  AddCounters({{"PATMEDTR", 41}, {"DOUBLE", 3}, {"DOUBLE", 5}});

  EXPECT_EQ(ids_.LireIDValues("PATMEDTR"), 41);
  EXPECT_EQ(ids_.LireIDValues("MOTCONSU"), 0);
  // Only a single matching row is read. Two rows are handled like none: the result is 0 and a new
  // row with 0 is added, so DOUBLE ends with three rows.
  EXPECT_EQ(ids_.LireIDValues("DOUBLE"), 0);
  EXPECT_EQ(ReadCounters(), (Counters{{"DOUBLE", 0}, {"DOUBLE", 3}, {"DOUBLE", 5},
                                      {"MOTCONSU", 0}, {"PATMEDTR", 41}}));
}

// The table is not created here. This error reaches the caller, whereas a refused update is only
// shown as a warning.
TEST_P(IdValuesTest, MissingTableIsRaised) {
  EXPECT_THROW(ids_.UpdateIDValues("MEDECINS", 1, false), engine::EngineError);
  EXPECT_THROW(ids_.LireIDValues("MEDECINS"), engine::EngineError);
}

TEST_P(IdValuesTest, RefusedUpdateIsShownAsAWarningAndTheRunGoesOn) {
  // A value the base refuses: beyond LAST_VALUE's 32 bits for a Paradox
  // table, against a check of the table on a SQL server.
  int64_t refused = int64_t{1} << 40;
  if (GetParam() == Flavour::Paradox) {
    CreateIdValues(true);
  } else {
    // SQLite would store 2 to the power of 40 in an INTEGER column without complaint, so a check
    // constraint provides the refusal. The starting 7 and the later 8 pass it, and 5000 does not.
    connection().Execute(
        "CREATE TABLE ID_VALUES (KEY_NAME VARCHAR(31) PRIMARY KEY, "
        "LAST_VALUE INTEGER CHECK (LAST_VALUE < 1000))",
        {});
    refused = 5000;
  }
  AddCounters({{"MEDECINS", 7}});

  ids_.UpdateIDValues("MEDECINS", refused, false);
  // ASSERT ends the test when the count is wrong, so the next line cannot read an element that
  // does not exist.
  ASSERT_EQ(notifier_.shown.size(), 1u);
  EXPECT_EQ(notifier_.shown[0],
            "warning:" + platform::Ansi("La requête UPDATE ID_VALUES SET LAST_VALUE = ? WHERE KEY_NAME = ?\n"
                                        " avec les paramètres key_name=MEDECINS et last_value=") +
                std::to_string(refused) + platform::Ansi(" a échoué."));
  EXPECT_EQ(ReadCounters(), (Counters{{"MEDECINS", 7}}));

  // The same query must work again after its failure: 8 is above the 7 that was left and is
  // stored.
  ids_.UpdateIDValues("MEDECINS", 8, false);
  EXPECT_EQ(ReadCounters(), (Counters{{"MEDECINS", 8}}));
}

INSTANTIATE_TEST_SUITE_P(Flavours, IdValuesTest, QN_BASE_FLAVOURS);

}  // namespace
}  // namespace database
