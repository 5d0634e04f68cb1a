// The local SQL of the Paradox driver on real table files: the import's
// own statements, live result sets, comparison rules and refusals.
#include <gtest/gtest.h>

#include "engine/engine_error.h"
#include "paradox_test_base.h"
#include "platform/date_settings.h"
#include "tests/engine/paradox/localsql/import_statements.h"

namespace paradox_test {
namespace {

using engine::EngineError;
using engine::EngineErrorCode;
using namespace import_statements;

// Runs SQL statements through the driver's connection on real table files and checks row counts,
// result sets and refusals. Each test starts with the three empty tables that SetUp creates once
// the base class has opened a connection on a new temporary folder. Exec gives the number of rows
// a statement touched and Query collects a result set, so a write made by one is confirmed through
// the other, or through a live cursor. Timestamps built here without an hour fall on midnight,
// which the date comparisons rely on.
Value TS(int y, int m, int d, int h = 0, int min = 0) {
  return Value::DateTime(QDateTime(QDate(y, m, d), QTime(h, min)));
}

class LocalSqlTest : public ParadoxBase {
 protected:
  // The base goes first: db() dereferences the connection that its SetUp opens.
  void SetUp() override {
    ParadoxBase::SetUp();
    // The 1 after the field list makes the first field the primary key, so a second row with the
    // same KEY_NAME is refused with KeyViolation.
    db().CreateTable({"ID_VALUES", {{"KEY_NAME", FieldType::Alpha, 31}, {"LAST_VALUE", FieldType::Long, 0}}, 1, {}});
    db().CreateTable({"ANTECED",
                      {{"ANTECED_ID", FieldType::Long, 0},
                       {"PATIENTS_ID", FieldType::Long, 0},
                       {"PROFESSION_ACTUELLE", FieldType::Alpha, 50},
                       {"AUTRES", FieldType::Memo, 40}},
                      1,
                      {}});
    // The order of these fields is the order of the values expected when a whole prescription row
    // is read back.
    db().CreateTable({"DATA2",
                      {{"DATA2_ID", FieldType::Long, 0},
                       {"PATIENTS_ID", FieldType::Long, 0},
                       {"DATE_CONSULTATION", FieldType::Timestamp, 0},
                       {"MOTCONSU_ID", FieldType::Long, 0},
                       {"PRESCRIPTION", FieldType::Memo, 40},
                       {"AUTRES", FieldType::Memo, 40}},
                      1,
                      {}});
  }

  // Gives the number of rows touched: 1 for a single insert, 0 for an update whose condition picks
  // no row.
  int64_t Exec(const std::string& sql, const ParamList& params = {}) { return db().Execute(sql, params); }
};

TEST_F(LocalSqlTest, RunsTheCounterStatements) {
  EXPECT_EQ(Exec(kInsertCounter, {{"key_name", T("MEDECINS")}, {"last_value", I(7)}}), 1);
  // Only the name is bound here; the counter must start at 0, as the next read shows.
  EXPECT_EQ(Exec(kCreateCounter, {{"chaine", T("Patmedtr")}}), 1);
  EXPECT_EQ(Query(kSelectAllIdValues), (Rows{{T("MEDECINS"), I(7)}, {T("Patmedtr"), I(0)}}));

  EXPECT_EQ(Query(kSelectLastValue, {{"key_name", T("MEDECINS")}}), (Rows{{I(7)}}));
  EXPECT_EQ(Exec(kUpdateLastValue, {{"last_value", I(12)}, {"key_name", T("MEDECINS")}}), 1);
  EXPECT_EQ(Query(kReadCounter, {{"chaine", T("MEDECINS")}}), (Rows{{I(12)}}));

  // Text compares exactly: the engine does not fold case.
  EXPECT_EQ(Query(kReadCounter, {{"chaine", T("PATMEDTR")}}), Rows{});
  // An update that picks no row reports 0 instead of throwing. The read that follows proves that
  // the counter spelled in mixed case was not changed in its place.
  EXPECT_EQ(Exec(kUpdateLastValue, {{"last_value", I(3)}, {"key_name", T("PATMEDTR")}}), 0);
  EXPECT_EQ(Query(kReadCounter, {{"chaine", T("Patmedtr")}}), (Rows{{I(0)}}));

  // Caught by hand, not with EXPECT_THROW, because the error code matters too: a duplicate key
  // must be told apart from other failures.
  try {
    Exec(kCreateCounter, {{"chaine", T("MEDECINS")}});
    ADD_FAILURE() << "a second counter MEDECINS was accepted";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code(), EngineErrorCode::KeyViolation);
  }
  // The refused insert left no row behind.
  EXPECT_EQ(Query(kSelectAllIdValues).size(), 2u);
}

TEST_F(LocalSqlTest, LiveSelectAllAppendsAndOtherResultsAreReadOnly) {
  // The last argument asks for a live result. It is granted here because the statement selects the
  // whole table.
  auto live = db().OpenQuery(kSelectAllAntecedents, {}, true);
  ASSERT_TRUE(live->Updatable());
  live->Insert({I(1), I(42), T("Boulanger"), Null()});
  live->Insert({I(2), I(43), Null(), Null()});
  EXPECT_EQ(Current(*live)[1], I(43)) << "the live result stands on the row it added";
  // A separate statement already sees the row written through the live cursor. One row holding
  // null means that the patient was found and his memo is blank; no row at all would mean an
  // unknown patient.
  EXPECT_EQ(Query(kReadAntecedents, {{"patients_id", I(42)}}), (Rows{{Null()}}));

  auto other = db().OpenQuery(kSelectAllAntecedents, {}, true);
  ASSERT_TRUE(other->Last());
  EXPECT_EQ(Current(*other)[0], I(2));

  // The WHERE clause makes the result read-only even though a live one was asked.
  auto picked = db().OpenQuery("SELECT * FROM ANTECED WHERE PATIENTS_ID = 42", {}, true);
  EXPECT_FALSE(picked->Updatable());
  // The cursor is put on a row first, so that the throw below comes from the read-only result and
  // not from a missing position.
  ASSERT_TRUE(picked->First());
  EXPECT_THROW(picked->Update({I(1), I(42), T("x"), Null()}), EngineError);
  EXPECT_FALSE(db().OpenQuery(kSelectAllAntecedents, {}, false)->Updatable());
}

TEST_F(LocalSqlTest, AntecedentsAccumulateInTheirRow) {
  auto live = db().OpenQuery(kSelectAllAntecedents, {}, true);
  // Gives rows 1, 2 and 3 to patients 99, 98 and 97; the updates below aim at the middle one.
  for (int i = 1; i <= 3; ++i) live->Insert({I(i), I(100 - i), Null(), Null()});

  // Each pass reads the memo, appends a label and writes the whole text back: "Asthme", then
  // "Asthme\rTabagisme", then the three labels. A read that missed the previous write would lose a
  // label.
  for (const char* label : {"Asthme", "Tabagisme", "All\xE9rgie"}) {
    const Rows current = Query(kReadAntecedents, {{"patients_id", I(98)}});
    ASSERT_EQ(current.size(), 1u);
    // The memo is null on the first pass; taking it as empty text keeps a separator from opening
    // the list.
    const std::string text = current[0][0].IsNull() ? "" : current[0][0].text();
    const std::string next = text.empty() ? label : text + "\r" + label;
    EXPECT_EQ(Exec(kUpdateAntecedents, {{"autres", T(next)}, {"patients_id", I(98)}}), 1);
  }
  EXPECT_EQ(Query(kReadAntecedents, {{"patients_id", I(98)}}), (Rows{{T("Asthme\rTabagisme\rAll\xE9rgie")}}));
  // The neighbouring row is still null: the updates changed only the row they picked.
  EXPECT_EQ(Query(kReadAntecedents, {{"patients_id", I(99)}}), (Rows{{Null()}}));

  // A patient without antecedent row: nothing read, nothing changed, no error.
  EXPECT_EQ(Query(kReadAntecedents, {{"patients_id", I(5)}}), Rows{});
  EXPECT_EQ(Exec(kUpdateAntecedents, {{"autres", T("x")}, {"patients_id", I(5)}}), 0);
}

TEST_F(LocalSqlTest, PrescriptionsFoundByPatientAndConsultationDate) {
  // These two values identify a prescription; the insert and update lists below start as copies,
  // so key itself can serve every later read.
  const ParamList key = {{"patientsID", I(12)}, {"dateConsultation", TS(2001, 3, 5)}};
  EXPECT_EQ(Query(kCountPrescriptions, key), (Rows{{I(0)}}));
  ParamList insert = key;
  insert.push_back({"dataID", I(1)});
  insert.push_back({"motconsuID", I(7)});
  // Mixed line ends such as \r\r\n are part of the text and must be stored without being
  // normalized; the full read after the update compares them exactly.
  insert.push_back({"prescription", T("N1\r\nP1\r\r\n")});
  insert.push_back({"autres", T("R1")});
  EXPECT_EQ(Exec(kInsertPrescription, insert), 1);
  EXPECT_EQ(Query(kCountPrescriptions, key), (Rows{{I(1)}}));

  ParamList update = key;
  update.push_back({"prescription", T("N1\r\nP1\r\n\r\nN2\r\nP2\r\r\n")});
  update.push_back({"autres", T("R1\r\nR2")});
  // Moves the row from consultation 7 to 8, so the read below shows that a number changes along
  // with the two memos.
  update.push_back({"motconsuID", I(8)});
  EXPECT_EQ(Exec(kUpdatePrescription, update), 1);
  EXPECT_EQ(Query(kReadPrescription, key),
            (Rows{{I(1), I(12), TS(2001, 3, 5), I(8), T("N1\r\nP1\r\n\r\nN2\r\nP2\r\r\n"), T("R1\r\nR2")}}));

  // A date against the timestamp field finds the midnight timestamp only.
  EXPECT_EQ(Query(kCountPrescriptions, {{"patientsID", I(12)}, {"dateConsultation", D(2001, 3, 5)}}),
            (Rows{{I(1)}}));
  // Nine o'clock on the same day finds nothing: the time takes part in the comparison.
  EXPECT_EQ(Query(kCountPrescriptions, {{"patientsID", I(12)}, {"dateConsultation", TS(2001, 3, 5, 9)}}),
            (Rows{{I(0)}}));
}

TEST_F(LocalSqlTest, ComparesValuesAfterBringingThemToTheColumnType) {
  // Literals without a column list fill the fields in table order. The blank after Dupont must
  // survive the insert for the cases below to hold.
  Exec("INSERT INTO ID_VALUES VALUES ('Dupont ', 12)");
  Exec("INSERT INTO ID_VALUES VALUES ('\xC9ric', -3)");
  // One condition with a single parameter :p, the value bound to it and the number of rows it must
  // find.
  struct Case {
    const char* where;
    Value param;
    size_t rows;
  };
  // The parameter takes the column's type before comparing: text "12" becomes 12 and matches,
  // while 12.5 has no integer equal. 5000000000 is beyond a 32-bit Long, so it finds no row and
  // raises no error.
  const Case cases[] = {
      {"KEY_NAME = :p", T("Dupont "), 1},
      {"KEY_NAME = :p", T("Dupont"), 0},    // trailing blanks count
      {"KEY_NAME = :p", T("DUPONT "), 0},   // so does case
      {"KEY_NAME = :p", T("\xC9ric"), 1},
      {"KEY_NAME = :p", T("\xE9ric"), 0},
      {"LAST_VALUE = :p", T("12"), 1},      // a decimal text against an integer column
      {"LAST_VALUE = :p", Value::Float(12.0), 1},
      {"LAST_VALUE = :p", Value::Float(12.5), 0},
      {"LAST_VALUE = :p", I(5000000000), 0},
      {"LAST_VALUE = :p", Null(), 0},       // null equals nothing
      {"LAST_VALUE = -3 AND KEY_NAME = :p", T("\xC9ric"), 1},
      {"LAST_VALUE = 12 AND LAST_VALUE = :p", I(12), 1},
      {"LAST_VALUE = 12 AND LAST_VALUE = :p", I(13), 0},
  };
  for (const Case& c : cases) {
    const std::string sql = std::string("SELECT KEY_NAME FROM ID_VALUES WHERE ") + c.where;
    EXPECT_EQ(Query(sql, {{"p", c.param}}).size(), c.rows) << c.where;
  }
  // Text that is no number cannot be brought to the integer column. That is an error, unlike 12.5,
  // which simply finds nothing.
  EXPECT_THROW(Query("SELECT * FROM ID_VALUES WHERE LAST_VALUE = 'douze'"), EngineError);
}

TEST_F(LocalSqlTest, WritesValuesBroughtToTheColumnType) {
  // The separator and format decide how date texts are read, so they are set before any insert:
  // "06/03/2001" is 6 March, not 3 June.
  platform::SetDateSeparator('/');
  platform::SetShortDateFormat("dd/mm/yyyy");
  db().CreateTable({"MESURES",
                    {{"NUM", FieldType::Short, 0},
                     {"CODE", FieldType::Alpha, 5},
                     {"LE", FieldType::Date, 0},
                     {"A", FieldType::Timestamp, 0},
                     {"FAIT", FieldType::Logical, 0},
                     {"VEMS", FieldType::Number, 0}},
                    0,
                    {}});
  const char* insert = "INSERT INTO MESURES VALUES (:num, :code, :le, :a, :fait, :vems)";
  // Each value comes in another type than its column's, or too long for it: "12" becomes 12,
  // "abcdefgh" is cut to the 5 characters of CODE, the timestamp loses its time in a Date field,
  // the date text becomes midnight in a Timestamp field, 1 becomes true and 3 becomes 3.0.
  EXPECT_EQ(Exec(insert, {{"num", T("12")},
                          {"code", T("abcdefgh")},
                          {"le", TS(2001, 3, 5, 10, 30)},
                          {"a", T("06/03/2001")},
                          {"fait", I(1)},
                          {"vems", I(3)}}),
            1);
  EXPECT_EQ(Query("SELECT * FROM MESURES"),
            (Rows{{I(12), T("abcde"), D(2001, 3, 5), TS(2001, 3, 6), Value::Logical(true), Value::Float(3.0)}}));

  // Each list holds a single bad value among nulls, so the refusal can only come from it: 40000
  // exceeds a 16-bit Short (at most 32767), 31 February does not exist, and the two words are
  // neither a number nor a logical value.
  const ParamList refused[] = {
      {{"num", I(40000)}, {"code", Null()}, {"le", Null()}, {"a", Null()}, {"fait", Null()}, {"vems", Null()}},
      {{"num", Null()}, {"code", Null()}, {"le", T("31/02/2001")}, {"a", Null()}, {"fait", Null()}, {"vems", Null()}},
      {{"num", T("douze")}, {"code", Null()}, {"le", Null()}, {"a", Null()}, {"fait", Null()}, {"vems", Null()}},
      {{"num", Null()}, {"code", Null()}, {"le", Null()}, {"a", Null()}, {"fait", T("peut-\xEAtre")}, {"vems", Null()}},
  };
  for (const ParamList& params : refused) EXPECT_THROW(Exec(insert, params), EngineError);
  EXPECT_EQ(Query("SELECT Count(*) FROM MESURES"), (Rows{{I(1)}})) << "a refused value writes nothing";
}

TEST_F(LocalSqlTest, DeletesPickedRows) {
  // i % 2 gives 1 to K1 and K3 and 0 to K2 and K4, so the first delete takes two rows out of four.
  for (int i = 1; i <= 4; ++i) Exec(kInsertCounter, {{"key_name", T("K" + std::to_string(i))}, {"last_value", I(i % 2)}});
  EXPECT_EQ(Exec("DELETE FROM ID_VALUES WHERE LAST_VALUE = 1"), 2);
  EXPECT_EQ(Query(kSelectAllIdValues), (Rows{{T("K2"), I(0)}, {T("K4"), I(0)}}));
  // Without WHERE every remaining row goes; lower-case keywords are accepted.
  EXPECT_EQ(Exec("delete from ID_VALUES"), 2);
  // Counting an empty table gives one row holding 0, not an empty result.
  EXPECT_EQ(Query("SELECT Count(*) FROM ID_VALUES"), (Rows{{I(0)}}));
}

TEST_F(LocalSqlTest, RefusesWhatItCannotRunWithAClearError) {
  struct Case {
    const char* sql;
    EngineErrorCode code;
  };
  // Syntax outside the supported subset, a path in place of a table name included, gives
  // Unsupported. A well-formed statement naming an absent table or field gets its own code.
  const Case cases[] = {
      {"SELECT * FROM ID_VALUES ORDER BY KEY_NAME", EngineErrorCode::Unsupported},
      {"SELECT * FROM ID_VALUES WHERE LAST_VALUE > 1", EngineErrorCode::Unsupported},
      {"SELECT * FROM ID_VALUES, ANTECED", EngineErrorCode::Unsupported},
      {"SELECT * FROM ABSENTE", EngineErrorCode::TableNotFound},
      {"SELECT * FROM ..\\ID_VALUES", EngineErrorCode::Unsupported},
      {"SELECT NOM FROM ID_VALUES", EngineErrorCode::FieldNotFound},
      {"UPDATE ID_VALUES SET NOM = 1", EngineErrorCode::FieldNotFound},
  };
  for (const Case& c : cases) {
    try {
      Exec(c.sql);
      ADD_FAILURE() << "accepted: " << c.sql;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), c.code) << c.sql << ": " << error.what();
      // For unsupported syntax the message must also quote the whole statement after its French
      // text, so that the reader of the error knows which one failed.
      if (c.code == EngineErrorCode::Unsupported) {
        EXPECT_NE(std::string(error.what()).find(std::string("Instruction SQL non prise en charge : ") + c.sql),
                  std::string::npos)
            << error.what();
      }
    }
  }
  EXPECT_THROW(Exec(kSelectLastValue), EngineError) << "a parameter without value";
  // An insert gives no result set, so it cannot be opened as a query.
  EXPECT_THROW(db().OpenQuery(kCreateCounter, {{"chaine", T("X")}}, false), EngineError);
}

}  // namespace
}  // namespace paradox_test
