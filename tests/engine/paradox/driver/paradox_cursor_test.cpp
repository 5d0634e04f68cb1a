// Table cursors of the Paradox driver on real table files: shared tables,
// positions that follow their rows, Seek, key violations, emptying and
// fields added while cursors are open.
#include <gtest/gtest.h>

#include <random>

#include "engine/engine_error.h"
#include "paradox_test_base.h"

namespace paradox_test {
namespace {

using engine::EngineError;
using engine::EngineErrorCode;

// Exercises table cursors: several open on one table, each holding its row while others write,
// remove, empty the table or add a field. Rows are found by Seek, which takes field positions and
// the values wanted, and are checked with Current for the cursor's row or AllRows for a full walk.
// The last test mixes random writes and compares indexed lookups with plain scans. The
// consultation table made here is keyed on its first field and has a secondary index on patient
// and date.
TableSchema Consultations() {
  return {"MOTCONSU",
          {{"MOTCONSU_ID", FieldType::Long, 0},
           {"PATIENTS_ID", FieldType::Long, 0},
           {"DATE_CONSULTATION", FieldType::Date, 0},
           {"MEDECINS_ID", FieldType::Long, 0},
           {"MOTIF_DE_CONSULTATION", FieldType::Memo, 40}},
          1,
          {{"PATIENTS_ID", "DATE_CONSULTATION"}}};
}

// Keyed on the account, with an owner that may be null.
TableSchema BankAccounts() {
  return {"CPBANKS", {{"CPBANKS_ID", FieldType::Long, 0}, {"Medecins_ID", FieldType::Long, 0}}, 1, {}};
}

// A table without primary key: rows stay in the order they were added.
TableSchema Journal() {
  return {"JOURNAL", {{"PATIENTS_ID", FieldType::Long, 0}, {"TEXTE", FieldType::Alpha, 20}}, 0, {}};
}

// Values follow the field order of Consultations(), with doctor 1 throughout. An empty motif is
// stored as null, not as empty text, so expected rows built here compare equal to those read.
std::vector<Value> Consultation(int64_t id, int64_t patient, Value date, std::string motif = {}) {
  return {I(id), I(patient), std::move(date), I(1), motif.empty() ? Null() : T(std::move(motif))};
}

using ParadoxCursorTest = ParadoxBase;

TEST_F(ParadoxCursorTest, AWriteThroughOneCursorIsSeenByAnotherThatStaysOnItsRow) {
  db().CreateTable(Consultations());
  auto writer = db().OpenTable("MOTCONSU", "");
  // Another spelling of the name and another index still reach the same table, which the writer's
  // changes below depend on.
  auto reader = db().OpenTable("motconsu", "PATIENTS_ID;DATE_CONSULTATION");
  for (int id : {20, 30, 50}) writer->Insert(Consultation(id, id, D(2001, 3, 5)));

  ASSERT_TRUE(reader->Seek({0}, {I(30)}));
  writer->Insert(Consultation(10, 10, D(2001, 3, 5)));  // before the reader's row in key order
  EXPECT_EQ(Current(*reader)[0], I(30));
  EXPECT_EQ(Current(*writer)[0], I(10)) << "the writer stands on the row it added";

  ASSERT_TRUE(writer->Seek({0}, {I(20)}));
  // Rows 10, 20, 30, 50 become 10, 30, 50, 60. The reader stays on 30 although the row before it
  // has left, and its next row is 50.
  writer->Update(Consultation(60, 20, D(2001, 3, 5)));  // a key change moves the row past the reader's
  EXPECT_EQ(Current(*writer)[0], I(60)) << "the writer follows its row";
  EXPECT_EQ(Current(*reader)[0], I(30));
  ASSERT_TRUE(reader->Next());
  EXPECT_EQ(Current(*reader)[0], I(50));

  ASSERT_TRUE(writer->Seek({0}, {I(10)}));
  EXPECT_TRUE(writer->Remove());
  // Removing row 10, ahead of the reader, must not shift it.
  EXPECT_EQ(Current(*reader)[0], I(50));
  ASSERT_TRUE(writer->Seek({0}, {I(50)}));
  // True because row 60 follows the one removed.
  EXPECT_TRUE(writer->Remove());
  EXPECT_EQ(Current(*reader)[0], I(60)) << "a cursor whose row is deleted stands on the next one";

  Rows expected = {Consultation(30, 30, D(2001, 3, 5)), Consultation(60, 20, D(2001, 3, 5))};
  EXPECT_EQ(AllRows(*db().OpenQuery("SELECT * FROM MOTCONSU", {}, true)), expected);
}

TEST_F(ParadoxCursorTest, RemovingWhileWalkingVisitsEveryRowOnce) {
  db().CreateTable(BankAccounts());
  auto accounts = db().OpenTable("CPBANKS", "");
  const Value owners[] = {I(1), I(2), I(1), Null(), I(3)};
  for (int i = 0; i < 5; ++i) accounts->Insert({I(i + 1), owners[i]});

  int visited = 0;
  // Remove already stands on the next row and tells whether there is one, so calling Next after it
  // would skip a row. Here 1 is kept, 2 removed, 3 kept, 4 and 5 removed; the last Remove gives
  // false and ends the walk.
  for (bool more = accounts->First(); more; ++visited) {
    more = Current(*accounts)[1] == I(1) ? accounts->Next() : accounts->Remove();
  }
  EXPECT_EQ(visited, 5);
  EXPECT_EQ(AllRows(*accounts), (Rows{{I(1), I(1)}, {I(3), I(1)}}));
}

TEST_F(ParadoxCursorTest, SeekFindsTheFirstRowInTableOrderOnAnyFields) {
  db().CreateTable(Consultations());
  auto t = db().OpenTable("MOTCONSU", "PATIENTS_ID;DATE_CONSULTATION");
  // Row 7 is added before row 3, so that key order and order of insertion give different answers
  // to the first seek.
  t->Insert(Consultation(7, 12, D(2001, 3, 5), "Toux"));
  t->Insert(Consultation(3, 12, D(2001, 3, 5), "Contr\xF4le"));
  t->Insert(Consultation(5, 12, D(2001, 3, 6)));
  t->Insert(Consultation(9, 40, Null()));

  ASSERT_TRUE(t->Seek({1, 2}, {I(12), D(2001, 3, 5)}));
  EXPECT_EQ(Current(*t)[0], I(3)) << "two rows match: the first in key order";
  ASSERT_TRUE(t->Seek({2, 1}, {D(2001, 3, 6), I(12)})) << "fields in any order";
  EXPECT_EQ(Current(*t)[0], I(5));
  EXPECT_FALSE(t->Seek({1, 2}, {I(12), D(2001, 3, 7)}));
  EXPECT_EQ(Current(*t)[0], I(5)) << "a failed seek keeps the position";
  // Seek matches null with null, unlike the SQL comparison, where null equals nothing.
  ASSERT_TRUE(t->Seek({1, 2}, {I(40), Null()})) << "a blank key finds the blank field";
  EXPECT_EQ(Current(*t)[0], I(9));
  ASSERT_TRUE(t->Seek({0}, {I(7)}));
  EXPECT_EQ(Current(*t)[4], T("Toux"));

  // The index built by the seeks follows later writes.
  t->Insert(Consultation(1, 12, D(2001, 3, 7)));
  ASSERT_TRUE(t->Seek({1, 2}, {I(12), D(2001, 3, 7)}));
  EXPECT_EQ(Current(*t)[0], I(1));
  // The patient goes from 12 to 13: the old index entry must disappear and the new one be found.
  t->Update(Consultation(1, 13, D(2001, 3, 7)));
  EXPECT_FALSE(t->Seek({1, 2}, {I(12), D(2001, 3, 7)}));
  EXPECT_TRUE(t->Seek({1, 2}, {I(13), D(2001, 3, 7)}));
}

TEST_F(ParadoxCursorTest, ARefusedDuplicateKeyWritesNothing) {
  db().CreateTable(Consultations());
  auto t = db().OpenTable("MOTCONSU", "PATIENTS_ID;DATE_CONSULTATION");
  t->Insert(Consultation(1, 12, D(2001, 3, 5), "premi\xE8re"));
  // This seek has the index on patient and date in use before the refused insert, so the failed
  // seek below can show that no entry was left for the refused row.
  ASSERT_TRUE(t->Seek({1, 2}, {I(12), D(2001, 3, 5)}));

  try {
    t->Insert(Consultation(1, 99, D(2002, 1, 1), "seconde"));
    ADD_FAILURE() << "a second row with key 1 was accepted";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code(), EngineErrorCode::KeyViolation);
  }
  EXPECT_FALSE(t->Seek({1, 2}, {I(99), D(2002, 1, 1)}));
  EXPECT_EQ(AllRows(*t), (Rows{Consultation(1, 12, D(2001, 3, 5), "premi\xE8re")}));

  t->Insert(Consultation(2, 99, D(2002, 1, 1)));
  // Stands on row 1; giving it key 2 collides with the row just added, and both must stay as they
  // were.
  ASSERT_TRUE(t->First());
  EXPECT_THROW(t->Update(Consultation(2, 12, D(2001, 3, 5))), EngineError);
  EXPECT_EQ(AllRows(*t), (Rows{Consultation(1, 12, D(2001, 3, 5), "premi\xE8re"), Consultation(2, 99, D(2002, 1, 1))}));
}

TEST_F(ParadoxCursorTest, EmptyingLeavesOpenCursorsAtTheEnd) {
  db().CreateTable(Consultations());
  auto t = db().OpenTable("MOTCONSU", "");
  t->Insert(Consultation(1, 12, D(2001, 3, 5)));
  ASSERT_TRUE(t->Seek({1}, {I(12)}));
  db().EmptyTable("MOTCONSU");
  EXPECT_FALSE(t->First());
  // The lookup that found the row before emptying must fail too, not only the walk.
  EXPECT_FALSE(t->Seek({1}, {I(12)}));
  // The cursor opened before the emptying still accepts rows, and key 1 is free again.
  t->Insert(Consultation(1, 12, D(2001, 3, 5)));
  EXPECT_TRUE(t->Seek({1}, {I(12)}));
  EXPECT_EQ(Query("SELECT Count(*) FROM MOTCONSU"), (Rows{{I(1)}}));
}

TEST_F(ParadoxCursorTest, AFieldAddedWhileACursorIsOpenKeepsItsValues) {
  db().CreateTable(Journal());
  auto before = db().OpenTable("JOURNAL", "");
  before->Insert({I(1), T("un")});
  db().AddField("Journal", {"TELEPHONE_PORTABLE", FieldType::Alpha, 19});

  ASSERT_EQ(db().TableFields("JOURNAL").size(), 3u);
  EXPECT_EQ(db().TableFields("JOURNAL")[2].name, "TELEPHONE_PORTABLE");
  auto after = db().OpenTable("JOURNAL", "");
  ASSERT_TRUE(after->First());
  // Fills the new field through a cursor opened after it was added.
  after->Update({I(1), T("un"), T("06 12 34 56 78")});

  // The older cursor keeps the two fields it was opened with, for reading and for writing. Its
  // update must leave the telephone number in place, and its insert leaves that field null.
  ASSERT_TRUE(before->First());
  EXPECT_EQ(Current(*before), (std::vector<Value>{I(1), T("un")}));
  before->Update({I(1), T("uno")});
  before->Insert({I(2), T("deux")});
  EXPECT_EQ(AllRows(*after), (Rows{{I(1), T("uno"), T("06 12 34 56 78")}, {I(2), T("deux"), Null()}}));
  // The field exists already; case makes no difference to its name.
  EXPECT_THROW(db().AddField("JOURNAL", {"telephone_portable", FieldType::Alpha, 19}), EngineError);
}

// Random writes on a keyed table and on a table without key; after each,
// what the indexes find must equal what a scan of the rows finds.
TEST_F(ParadoxCursorTest, IndexesAgreeWithAScanThroughRandomWrites) {
  db().CreateTable(Consultations());
  db().CreateTable(Journal());
  // A fixed seed replays the same writes on each run, so a failing step can be reproduced.
  std::mt19937 random(20240607);
  // Gives a number from 0 to n - 1.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

  auto keyed = db().OpenTable("MOTCONSU", "PATIENTS_ID;DATE_CONSULTATION");
  auto plain = db().OpenTable("JOURNAL", "PATIENTS_ID");
  auto check = [&](int step) {
    Rows keyedRows = AllRows(*keyed);
    Rows plainRows = AllRows(*plain);
    // Covers the six patients and three days that the writes below draw from, including pairs with
    // no row.
    for (int patient = 0; patient < 6; ++patient) {
      for (int day = 1; day <= 3; ++day) {
        int64_t expected = 0;
        // Each comparison adds 0 or 1, which makes expected the count found by the scan.
        for (const auto& row : keyedRows) expected += row[1] == I(patient) && row[2] == D(2001, 3, day);
        const Rows count = Query("SELECT Count(*) FROM MOTCONSU WHERE PATIENTS_ID = :p AND DATE_CONSULTATION = :d",
                                 {{"p", I(patient)}, {"d", D(2001, 3, day)}});
        ASSERT_EQ(count, (Rows{{I(expected)}})) << "step " << step;
      }
      // Texts are collected in scan order, so the query must return the right rows in the same
      // order, not just the right set.
      Rows expectedTexts;
      for (const auto& row : plainRows) {
        if (row[0] == I(patient)) expectedTexts.push_back({row[1]});
      }
      ASSERT_EQ(Query("SELECT TEXTE FROM JOURNAL WHERE PATIENTS_ID = :p", {{"p", I(patient)}}), expectedTexts)
          << "step " << step;
    }
  };

  // Multiplying by 7919 modulo 1000 gives 919, 838, 757 and so on. The two numbers share no
  // factor, so the 300 steps at most cannot repeat an identifier and no insert hits a duplicate
  // key.
  int nextId = 1;
  for (int step = 0; step < 300; ++step) {
    // Out of ten, five draws insert, three update and two remove, so the tables grow on the whole.
    const int action = pick(10);
    if (action < 5) {
      // Identifiers out of order, so that inserts land anywhere in key order.
      keyed->Insert(Consultation((nextId++ * 7919) % 1000, pick(6), D(2001, 3, 1 + pick(3))));
      plain->Insert({I(pick(6)), T("t" + std::to_string(step))});
    } else if (action < 8) {
      if (keyed->First()) {
        for (int skip = pick(8); skip > 0 && keyed->Next();) --skip;
        // The walk may have run past the end; Last puts the cursor back on a row before it is read
        // and updated.
        if (!keyed->Next()) keyed->Last();
        std::vector<Value> row = Current(*keyed);
        row[1] = I(pick(6));
        // Inserted identifiers stay below 1000 and each step occurs once, so 1000 + step is always
        // free.
        if (pick(2) == 0) row[0] = I(1000 + step);  // moves the row in key order
        keyed->Update(row);
      }
      // Takes the first row of a random patient and may hand it to another, which moves its index
      // entry.
      if (plain->Seek({0}, {I(pick(6))})) plain->Update({I(pick(6)), T("u" + std::to_string(step))});
    } else {
      if (keyed->Seek({1}, {I(pick(6))})) keyed->Remove();
      if (plain->Seek({0}, {I(pick(6))})) plain->Remove();
    }
    // Checks after steps 9, 19 and so on up to 299, since a full comparison at each step would
    // repeat many queries.
    if (step % 10 == 9) check(step);
  }
}

}  // namespace
}  // namespace paradox_test
