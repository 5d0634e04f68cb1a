// The dataset front (tables and queries) on a real base of each SQL flavour.
#include "engine/dataset.h"

#include <gtest/gtest.h>

#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/table.h"
#include "platform/ansi_text.h"
#include "tests/support/base_test.h"

namespace engine {
namespace {

using platform::Ansi;
using State = Dataset::State;

// Drives one Table through its moves, edits and searches, and reads the outcome back through a
// separate Query, so that the rows stored in the base are compared as well as the row the table
// shows. SetUp creates PEOPLE and points table_ at it without opening it; a test either opens it
// itself or calls AddPeople, which opens it and leaves it open. Many checks concern which row is
// current after an operation and whether Eof is set, since loops over a dataset depend on both.
class DatasetTest : public testing_support::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // test the lines below would go on to use a base that may not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    // Tests rely on two properties of this table: NAME holds 10 characters, and a second row with
    // the same ID is refused.
    base_->CreateTable({"PEOPLE",
                        {{"ID", FieldType::Long}, {"NAME", FieldType::Alpha, 10},
                         {"BORN", FieldType::Date}, {"NOTE", FieldType::Memo, 10}},
                        1,
                        {}});
    table_.SetDatabase(&base_->Database());
    table_.SetTableName("PEOPLE");
  }

  // Leaves the table open in browse state on the last row added. BORN and NOTE are never set.
  void AddPeople(const std::vector<std::pair<int, std::string>>& people) {
    table_.Open();
    for (const auto& [id, name] : people) {
      table_.Append();
      table_.FieldByName("ID").SetInteger(id);
      table_.FieldByName("NAME").SetString(name);
      table_.Post();
    }
  }

  // Uses its own Query, so table_ keeps its current row and its state, and changes not yet posted
  // do not show. The names come in ID order, not in the order they were added.
  std::vector<std::string> NamesInBase() {
    Query q;
    q.SetDatabase(&base_->Database());
    q.SetSql("SELECT NAME FROM PEOPLE ORDER BY ID");
    q.Open();
    std::vector<std::string> names;
    for (; !q.Eof(); q.Next()) names.push_back(q.FieldByName("NAME").AsString());
    return names;
  }

  Table table_;
};

TEST_P(DatasetTest, AppendEditCancelPostCycle) {
  table_.Open();
  EXPECT_TRUE(table_.IsEmpty());
  EXPECT_TRUE(table_.Eof());

  table_.Append();
  EXPECT_EQ(table_.state(), State::Insert);
  EXPECT_TRUE(table_.FieldByName("NAME").IsNull());
  // Field names match in any letter case, and the text 1 is converted to the integer type of the
  // column.
  table_.FieldByName("id").SetString("1");
  table_.FieldByName("Name").SetString("Martin");
  table_.FieldByName("BORN").SetDate(QDate(1950, 7, 14));
  table_.Post();
  EXPECT_EQ(table_.state(), State::Browse);
  EXPECT_FALSE(table_.Eof());
  EXPECT_EQ(table_.FieldByName("ID").AsInteger(), 1);

  table_.Append();
  table_.FieldByName("ID").SetInteger(2);
  // Cancelling an insert goes back to the row that was current before Append.
  table_.Cancel();
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "Martin");

  table_.Edit();
  table_.FieldByName("NAME").SetString("Durand");
  table_.Cancel();
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "Martin");

  table_.Edit();
  // The 16 characters are cut without an error, leaving the first 10: Bernard-Le.
  table_.FieldByName("NAME").SetString("Bernard-Lefebvre");  // cut to 10
  table_.Post();
  EXPECT_EQ(NamesInBase(), std::vector<std::string>{"Bernard-Le"});
  EXPECT_EQ(table_.FieldByName("BORN").AsDate(), QDate(1950, 7, 14));
}

TEST_P(DatasetTest, EofAfterTheLastRowLastAndDeletes) {
  AddPeople({{1, "A"}, {2, "B"}, {3, "C"}});
  table_.First();
  EXPECT_FALSE(table_.Eof());
  table_.Next();
  table_.Next();
  EXPECT_FALSE(table_.Eof());
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "C");
  // Eof is set only when a move fails: standing on C after two moves is not yet the end. The third
  // Next has nowhere to go, sets Eof and leaves C readable.
  table_.Next();
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "C");
  table_.First();
  table_.Last();
  // Last sets Eof at once, unlike reaching the same row with Next.
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "C");

  table_.First();
  table_.Delete();  // A: B follows
  EXPECT_FALSE(table_.Eof());
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "B");
  table_.Last();
  table_.Delete();  // C, the last: B becomes current, Eof
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "B");
  table_.Delete();
  EXPECT_TRUE(table_.IsEmpty());
  EXPECT_TRUE(table_.Eof());
  EXPECT_THROW(table_.Delete(), EngineError);
  EXPECT_TRUE(NamesInBase().empty());
}

// Rows 1 and 3 belong to 1 and are kept; rows 2, 4, 5 and 6 are deleted.
TEST_P(DatasetTest, WalkingWhileDeletingVisitsEveryRowOnce) {
  base_->CreateTable({"CPBANKS", {{"CPBANKS_ID", FieldType::Long}, {"Medecins_ID", FieldType::Long}}, 1, {}});
  Table t;
  t.SetDatabase(&base_->Database());
  t.SetTableName("CPBANKS");
  t.Open();
  const std::vector<std::string> medecins = {"1", "2", "1", "", "3", "3"};
  for (size_t i = 0; i < medecins.size(); ++i) {
    t.Append();
    t.FieldByName("CPBANKS_ID").SetInteger(static_cast<int64_t>(i + 1));
    t.FieldByName("Medecins_ID").SetString(medecins[i]);
    t.Post();
  }
  // Closing and opening again puts the walk on the first row; after the last Post the table stood
  // on row 6.
  t.Close();

  t.Open();
  int visited = 0;
  while (!t.Eof()) {
    ++visited;
    if (t.FieldByName("MEDECINS_ID").AsInteger() == 1) {
      t.Next();
    } else {
      // Delete already brings up the following row, so a Next here would skip one. Deleting row 6
      // falls back to row 3 but sets Eof, which ends the loop before row 3 is visited twice.
      t.Delete();
    }
  }
  EXPECT_EQ(visited, 6);
  t.Close();

  Query q;
  q.SetDatabase(&base_->Database());
  q.SetSql("SELECT CPBANKS_ID FROM CPBANKS ORDER BY CPBANKS_ID");
  q.Open();
  std::vector<int64_t> ids;
  for (; !q.Eof(); q.Next()) ids.push_back(q.FieldAt(0).AsInteger());
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 3}));
}

TEST_P(DatasetTest, MovingPostsAWrittenRowAndDropsAnUntouchedOne) {
  AddPeople({{1, "A"}});
  table_.Append();
  table_.FieldByName("ID").SetInteger(2);
  table_.FieldByName("NAME").SetString("B");
  // Moving away posts an insert that has written fields, but drops one without any.
  table_.First();  // posts B
  table_.Append();
  table_.Last();  // nothing written: dropped
  table_.Append();
  table_.FieldByName("ID").SetInteger(3);
  // Close differs from a move: row 3 has a written ID and is still discarded, so callers must Post
  // before closing.
  table_.Close();  // cancels
  EXPECT_EQ(NamesInBase(), (std::vector<std::string>{"A", "B"}));
}

TEST_P(DatasetTest, FieldErrorsAndARefusedPost) {
  AddPeople({{1, "A"}});
  // Compares addresses: both spellings give the same field object, not two equal copies.
  EXPECT_EQ(&table_.FieldByName("name"), &table_.FieldByName("NAME"));
  try {
    table_.FieldByName("PRENOM");
    ADD_FAILURE();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.code(), EngineErrorCode::FieldNotFound);
    EXPECT_EQ(e.what(), Ansi("Champ 'PRENOM' non trouvé"));
  }
  try {
    // The table is in browse state, where writing a field is refused before it can touch the row.
    table_.FieldByName("NAME").SetString("x");
    ADD_FAILURE();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.code(), EngineErrorCode::NotEditing);
  }

  table_.Append();
  // The failed conversion leaves the insert open, so the same field can be given a proper value on
  // the next line.
  EXPECT_THROW(table_.FieldByName("ID").SetString("un"), platform::ConversionError);
  table_.FieldByName("ID").SetInteger(1);
  table_.FieldByName("NAME").SetString("Doublon");
  try {
    table_.Post();
    ADD_FAILURE();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.code(), EngineErrorCode::KeyViolation);
  }
  // A refused Post keeps the insert and its values, so the caller can correct the key and post
  // again, or cancel.
  EXPECT_EQ(table_.state(), State::Insert);
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "Doublon");
  table_.Cancel();
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "A");
  EXPECT_EQ(NamesInBase(), std::vector<std::string>{"A"});
}

TEST_P(DatasetTest, FindKeyMovesOnlyWhenItFinds) {
  table_.SetIndexFieldNames("NAME;BORN");
  AddPeople({{1, "A"}, {2, "B"}, {3, "B"}});
  table_.First();
  table_.Edit();
  table_.FieldByName("BORN").SetString("05/03/2001");
  table_.Post();

  // One value for a two-field index compares NAME alone. Rows 2 and 3 both match, and the first of
  // them is taken.
  EXPECT_TRUE(table_.FindKey({Value::Text("B")}));
  EXPECT_EQ(table_.FieldByName("ID").AsInteger(), 2);
  // The text 05/03/2001 was read as day, month, year. The 9:00 in the searched value is ignored
  // because BORN holds only a date.
  EXPECT_TRUE(table_.FindKey({Value::Text("A"), Value::DateTime(QDateTime(QDate(2001, 3, 5), QTime(9, 0)))}));
  EXPECT_EQ(table_.FieldByName("ID").AsInteger(), 1);
  EXPECT_FALSE(table_.FindKey({Value::Text("C")}));
  EXPECT_EQ(table_.FieldByName("ID").AsInteger(), 1);
  table_.Edit();  // still the row found before
  table_.FieldByName("NAME").SetString("Z");
  table_.Post();
  EXPECT_EQ(NamesInBase(), (std::vector<std::string>{"Z", "B", "B"}));
  EXPECT_TRUE(table_.FindKey({Value::Text("Z")}));
  // The search must follow the posted rename: the old name is gone as soon as the new one is
  // found.
  EXPECT_FALSE(table_.FindKey({Value::Text("A")}));

  table_.Append();  // found once posted, and after a delete before it
  table_.FieldByName("ID").SetInteger(4);
  table_.FieldByName("NAME").SetString("Y");
  table_.Post();
  EXPECT_TRUE(table_.FindKey({Value::Text("Y")}));
  ASSERT_TRUE(table_.FindKey({Value::Text("Z")}));
  // Removing a row ahead of Y shifts its position, and the next search must still land on ID 4.
  table_.Delete();
  EXPECT_TRUE(table_.FindKey({Value::Text("Y")}));
  EXPECT_EQ(table_.FieldByName("ID").AsInteger(), 4);
}

TEST_P(DatasetTest, FindKeyFollowsTheIndexFieldsAndTheTableOpenNow) {
  AddPeople({{1, "A"}, {2, "B"}});
  table_.SetIndexFieldNames("NAME");
  ASSERT_TRUE(table_.FindKey({Value::Text("B")}));
  EXPECT_EQ(table_.FieldByName("ID").AsInteger(), 2);
  // Changing the index fields on an open table takes effect with the next search, so nothing
  // remembered for NAME may be used for ID.
  table_.SetIndexFieldNames("ID");
  ASSERT_TRUE(table_.FindKey({Value::Integer(1)}));
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "A");

  // The same index name, at another place in another table.
  base_->CreateTable({"PLACES", {{"NAME", FieldType::Alpha, 10}, {"ID", FieldType::Long}}, 1, {}});
  table_.Close();
  table_.SetTableName("PLACES");
  table_.Open();
  table_.Append();
  table_.FieldByName("NAME").SetString("Lyon");
  table_.FieldByName("ID").SetInteger(7);
  table_.Post();
  ASSERT_TRUE(table_.FindKey({Value::Integer(7)}));
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "Lyon");
}

TEST_P(DatasetTest, CancelAfterARefusedEditGivesTheRowAsItWasBeforeTheEdit) {
  AddPeople({{1, "A"}, {2, "B"}});
  table_.First();
  table_.Edit();
  table_.FieldByName("ID").SetInteger(2);  // the key of B
  table_.FieldByName("NAME").SetString("X");
  EXPECT_THROW(table_.Post(), EngineError);
  EXPECT_EQ(table_.state(), State::Edit);

  // Another dataset changes the row meanwhile: Cancel still gives the row
  // as it was when the edit began.
  Table other;
  other.SetDatabase(&base_->Database());
  other.SetTableName("PEOPLE");
  other.Open();
  // Open stands on the first row, so this edits ID 1, the row table_ still has in edit.
  other.Edit();
  other.FieldByName("NAME").SetString("Autre");
  other.Post();
  other.Close();

  // The row comes from the copy taken when the edit began, not from a new read, so table_ shows A
  // while the base already holds Autre.
  table_.Cancel();
  EXPECT_EQ(table_.FieldByName("ID").AsInteger(), 1);
  EXPECT_EQ(table_.FieldByName("NAME").AsString(), "A");
  EXPECT_EQ(NamesInBase(), (std::vector<std::string>{"Autre", "B"}));
}

TEST_P(DatasetTest, EmptyTableOnAnOpenTableAndEditOnAnEmptyOne) {
  AddPeople({{1, "A"}, {2, "B"}});
  table_.EmptyTable();
  EXPECT_TRUE(table_.Active());
  EXPECT_TRUE(table_.IsEmpty());
  table_.Edit();  // nothing to edit: a new row
  EXPECT_EQ(table_.state(), State::Insert);
  table_.FieldByName("ID").SetInteger(5);
  table_.Post();
  // Only the count is checked, since the new row was given an ID and no name.
  EXPECT_EQ(NamesInBase().size(), 1u);
}

TEST_P(DatasetTest, QueryParametersAndAReadOnlyResult) {
  AddPeople({{1, "A"}, {2, "B"}});
  Query q;
  q.SetDatabase(&base_->Database());
  q.SetSql(std::vector<std::string>{"SELECT NAME FROM PEOPLE", "WHERE ID = :id OR ID = :ID"});
  // The two spellings :id and :ID make one parameter, although the text sent with placeholders has
  // two question marks to fill from it.
  ASSERT_EQ(q.Params().size(), 1u);
  q.ParamByName("Id") = Value::Integer(2);
  EXPECT_EQ(q.SqlText(), "SELECT NAME FROM PEOPLE\nWHERE ID = :id OR ID = :ID");
  EXPECT_EQ(q.SqlTextWithPlaceholders(), "SELECT NAME FROM PEOPLE\nWHERE ID = ? OR ID = ?");
  EXPECT_THROW(q.ParamByName("name"), EngineError);
  q.Open();
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "B");
  EXPECT_THROW(q.Append(), EngineError);
  EXPECT_THROW(q.Delete(), EngineError);

  // New SQL closes the open result but keeps the values of parameters with the same name: id is
  // still 2, so only name has to be set and B becomes C.
  q.SetSql("UPDATE PEOPLE SET NAME = :name WHERE ID = :id");  // keeps id
  EXPECT_FALSE(q.Active());
  q.ParamByName("name") = Value::Text("C");
  q.ExecSql();
  EXPECT_EQ(q.RowsAffected(), 1);
  EXPECT_EQ(NamesInBase(), (std::vector<std::string>{"A", "C"}));
}

// The TEST_P bodies above run only through this line, once for each flavour in the list.
INSTANTIATE_TEST_SUITE_P(Flavours, DatasetTest, QN_SQL_FLAVOURS);

}  // namespace
}  // namespace engine
