// The SQL driver on a real base of each flavour: SQLite, and PostgreSQL
// when the test server is given (QNIMPORT_TEST_PG).
#include <gtest/gtest.h>

#include <ctime>

#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/table.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "tests/support/base_test.h"

namespace engine {
namespace {

using platform::Ansi;

// kMorning is built from kDay; within one file such constants are initialised in the order they
// are declared, so kDay must stay first.
const QDate kDay(2001, 3, 5);
const QDateTime kMorning(kDay, QTime(9, 30, 15));

// The 1 after the fields makes the first field the key, so a second row with the same MOTCONSU_ID
// is refused. The last entry is an index over two fields. The order of the fields matters: a test
// below checks the types at positions 2 and 5.
TableSchema Consultations() {
  return {"MOTCONSU",
          {{"MOTCONSU_ID", FieldType::Long},
           {"PATIENTS_ID", FieldType::Long},
           {"DATE_CONSULTATION", FieldType::Timestamp},
           {"MEDECINS_ID", FieldType::Long},
           {"MOTIF_DE_CONSULTATION", FieldType::Alpha, 60},
           {"AUTRES", FieldType::Memo, 40},
           {"URGENT", FieldType::Logical},
           {"POIDS", FieldType::Number},
           {"NE_LE", FieldType::Date}},
          1,
          {{"PATIENTS_ID", "DATE_CONSULTATION"}}};
}

// Gives each test a base of the flavour under test with the MOTCONSU table already created.
class SqlDriverTest : public testing_support::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    // A skip or a fatal failure inside BaseTest::SetUp returns from that function alone, so
    // without this check the code would go on to use a base that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    base_->CreateTable(Consultations());
  }

  // The query keeps a pointer to the fixture's database, so it must not outlive the test. With
  // live set, rows can be appended, edited and deleted through it.
  std::unique_ptr<Query> NewQuery(std::vector<std::string> lines, bool live = false) {
    auto q = std::make_unique<Query>();
    q->SetDatabase(&base_->Database());
    q->SetSql(std::move(lines));
    q->SetRequestLive(live);
    return q;
  }

  // Reads the first field of the first row, so it suits statements that yield a row even on an
  // empty table, as Count(*) does. It runs on the fixture's own connection and therefore sees
  // writes that are not committed yet.
  int64_t Count(const std::string& sql) {
    Query q;
    q.SetDatabase(&base_->Database());
    q.SetSql(sql);
    q.Open();
    return q.FieldAt(0).AsInteger();
  }
};

TEST_P(SqlDriverTest, RowsAppendedThroughALiveSelectAllReadBackWithEveryType) {
  Query live;
  live.SetDatabase(&base_->Database());
  live.SetSql("SELECT * FROM MOTCONSU");
  live.SetRequestLive(true);
  live.Open();
  // The select finds no row, yet its fields must be described already, since Append and
  // FieldByName rely on them.
  EXPECT_TRUE(live.IsEmpty());
  EXPECT_EQ(live.FieldByName("MOTIF_DE_CONSULTATION").def().size, 60);
  for (int id = 1; id <= 3; ++id) {
    live.Append();
    live.FieldByName("MOTCONSU_ID").SetInteger(id);
    live.FieldByName("PATIENTS_ID").SetInteger(12);
    live.FieldByName("DATE_CONSULTATION").SetDateTime(kMorning.addDays(id));
    // Only the first row fills the optional fields; rows 2 and 3 leave them unset, to be read back
    // as nulls.
    if (id == 1) {
      // A text put into an integer field must be converted: it is read back below as the integer
      // 7.
      live.FieldByName("MEDECINS_ID").SetString("7");
      live.FieldByName("MOTIF_DE_CONSULTATION").SetString(Ansi("Toux sèche"));
      // Far longer than the 40 declared for this memo field, with a lone carriage return that must
      // not be turned into another line ending.
      live.FieldByName("AUTRES").SetString(std::string(5000, 'a') + "\r" + Ansi("fin"));
      live.FieldByName("URGENT").SetBoolean(true);
      live.FieldByName("POIDS").SetFloat(71.25);
      live.FieldByName("NE_LE").SetDate(QDate(1950, 7, 14));
    }
    live.Post();
    // After Post the cursor stands on the row just added.
    EXPECT_EQ(live.FieldByName("MOTCONSU_ID").AsInteger(), id);
  }
  live.Last();
  EXPECT_EQ(live.FieldByName("MOTCONSU_ID").AsInteger(), 3);
  live.Close();

  // A second query reads from the base itself, so the checks do not rest on rows the live query
  // may still hold. ORDER BY puts row 1 first.
  auto read = NewQuery({"SELECT * FROM MOTCONSU ORDER BY MOTCONSU_ID"});
  read->Open();
  EXPECT_EQ(read->FieldByName("MEDECINS_ID").AsInteger(), 7);
  // Row 1 was given kMorning plus one day, that is 6 March 2001 at 09:30:15.
  EXPECT_EQ(read->FieldByName("DATE_CONSULTATION").value(), Value::DateTime(kMorning.addDays(1)));
  EXPECT_EQ(read->FieldByName("MOTIF_DE_CONSULTATION").AsString(), Ansi("Toux sèche"));
  EXPECT_EQ(read->FieldByName("AUTRES").AsString(), std::string(5000, 'a') + "\r" + Ansi("fin"));
  EXPECT_TRUE(read->FieldByName("URGENT").AsBoolean());
  EXPECT_DOUBLE_EQ(read->FieldByName("POIDS").AsFloat(), 71.25);
  EXPECT_EQ(read->FieldByName("NE_LE").value(), Value::Date(QDate(1950, 7, 14)));
  read->Next();
  EXPECT_TRUE(read->FieldByName("MOTIF_DE_CONSULTATION").IsNull());
  EXPECT_TRUE(read->FieldByName("URGENT").IsNull());
  EXPECT_TRUE(read->FieldByName("NE_LE").IsNull());
}

TEST_P(SqlDriverTest, ParametersOfEveryTypeAreBoundAndCompared) {
  auto insert = NewQuery({"INSERT INTO MOTCONSU ",
                           "(MOTCONSU_ID, PATIENTS_ID, DATE_CONSULTATION, MEDECINS_ID,  MOTIF_DE_CONSULTATION,",
                           " URGENT, POIDS, NE_LE, AUTRES)",
                           "VALUES (:id, :patientsID, :dateConsultation, :medecinsID, :motif, :urgent, :poids,",
                           " :neLe, :autres)"});
  // The values are bound in types that do not always match their columns; the queries below then
  // search with the column's type to show that the conversion took place.
  insert->ParamByName("id") = Value::Integer(1);
  insert->ParamByName("patientsID") = Value::Integer(12);
  insert->ParamByName("dateConsultation") = Value::Date(kDay);  // a date into a date and time
  insert->ParamByName("medecinsID") = Value::Text("7");         // a text into an integer
  // A quote and a whole statement inside a value: bound as a parameter it remains text, and the
  // select below finds the row by this same text.
  insert->ParamByName("motif") = Value::Text("O'Brien'); DROP TABLE MOTCONSU; --");
  insert->ParamByName("urgent") = Value::Logical(false);
  insert->ParamByName("poids") = Value::Float(-0.5);
  // The reverse of the date above: a date and time bound to a date column, which must keep the day
  // alone.
  insert->ParamByName("neLe") = Value::DateTime(QDateTime(QDate(1950, 7, 14), QTime(0, 0)));
  insert->ParamByName("autres") = Value();
  insert->ExecSql();
  EXPECT_EQ(insert->RowsAffected(), 1);

  // The row was written with a bare date, stored as midnight. Searching with midnight or with the
  // bare date finds it, while 09:30:15 on the same day does not.
  auto count = NewQuery({"SELECT Count(*) from MOTCONSU WHERE PATIENTS_ID=:patientsID AND "
                          "DATE_CONSULTATION=:dateConsultation"});
  count->ParamByName("patientsID") = Value::Integer(12);
  count->ParamByName("dateConsultation") = Value::DateTime(QDateTime(kDay, QTime(0, 0)));
  count->Open();
  EXPECT_EQ(count->FieldAt(0).AsInteger(), 1);
  // The query is closed before its parameter changes; the next Open runs the same statement with
  // the new value.
  count->Close();
  count->ParamByName("dateConsultation") = Value::Date(kDay);
  count->Open();
  EXPECT_EQ(count->FieldAt(0).AsInteger(), 1);
  count->Close();
  count->ParamByName("dateConsultation") = Value::DateTime(kMorning);
  count->Open();
  EXPECT_EQ(count->FieldAt(0).AsInteger(), 0);

  auto select = NewQuery({"SELECT MOTIF_DE_CONSULTATION, NE_LE, AUTRES FROM MOTCONSU",
                           "WHERE MEDECINS_ID = :m AND URGENT = :u AND POIDS = :p AND NE_LE = :d",
                           "AND MOTIF_DE_CONSULTATION = :motif"});
  select->ParamByName("m") = Value::Integer(7);
  select->ParamByName("u") = Value::Logical(false);
  // -0.5 has an exact binary form, so comparing reals with "=" is reliable here.
  select->ParamByName("p") = Value::Float(-0.5);
  select->ParamByName("d") = Value::Date(QDate(1950, 7, 14));
  select->ParamByName("motif") = Value::Text("O'Brien'); DROP TABLE MOTCONSU; --");
  select->Open();
  ASSERT_FALSE(select->IsEmpty());
  EXPECT_EQ(select->FieldByName("NE_LE").AsDate(), QDate(1950, 7, 14));
  // SQLite has no date storage type, so the field's type cannot be told from the stored value
  // alone.
  EXPECT_EQ(select->FieldByName("NE_LE").Type(), FieldType::Date);
  EXPECT_TRUE(select->FieldByName("AUTRES").IsNull());

  auto update = NewQuery({"UPDATE MOTCONSU SET", "AUTRES=:autres", "WHERE MOTCONSU_ID=:consid"});
  update->ParamByName("consid") = Value::Integer(1);
  update->ParamByName("autres") = Value::Text("Toux\r\nFièvre");
  update->ExecSql();
  EXPECT_EQ(update->RowsAffected(), 1);
  // No row has this number: the update succeeds and reports 0 rows instead of throwing.
  update->ParamByName("consid") = Value::Integer(99);
  update->ExecSql();
  EXPECT_EQ(update->RowsAffected(), 0);
}

TEST_P(SqlDriverTest, AKeyViolationIsReportedAsSuchAndWritesNothing) {
  auto insert = NewQuery({"INSERT INTO MOTCONSU (MOTCONSU_ID, MOTIF_DE_CONSULTATION) VALUES (:id, :motif)"});
  insert->ParamByName("id") = Value::Integer(1);
  insert->ParamByName("motif") = Value::Text("premier");
  insert->ExecSql();
  // The id parameter keeps its value 1 from the first run, so this second insert repeats the key.
  insert->ParamByName("motif") = Value::Text("second");
  try {
    insert->ExecSql();
    ADD_FAILURE();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.code(), EngineErrorCode::KeyViolation);
    // A prefix test: the message must begin with these words, and whatever the driver adds after
    // them is not checked.
    EXPECT_EQ(std::string(e.what()).rfind(Ansi("Violation de clé"), 0), 0u) << e.what();
  }

  // The same violation through a live query, where the refusal surfaces at Post.
  auto live = NewQuery({"SELECT * FROM MOTCONSU"}, true);
  live->Open();
  live->Append();
  live->FieldByName("MOTCONSU_ID").SetInteger(1);
  live->FieldByName("MOTIF_DE_CONSULTATION").SetString("troisieme");
  EXPECT_THROW(live->Post(), EngineError);
  // The refused row is still being edited after the exception; Cancel drops it so that a new
  // Append can start clean.
  live->Cancel();
  live->Append();
  live->FieldByName("MOTCONSU_ID").SetInteger(2);
  live->Post();  // the connection goes on after the refusal

  // Rows 1 and 2 remain, and row 1 still holds its first text: neither refused write added or
  // replaced anything.
  EXPECT_EQ(Count("SELECT Count(*) FROM MOTCONSU"), 2);
  EXPECT_EQ(Count("SELECT Count(*) FROM MOTCONSU WHERE MOTIF_DE_CONSULTATION = 'premier'"), 1);
}

TEST_P(SqlDriverTest, Windows1252TextRoundTripsByteForByte) {
  std::string every;
  // The counter is an int because a char could not go past 0xFF to end the loop. The result has
  // 224 bytes, from the space to 0xFF.
  for (int b = 0x20; b <= 0xFF; ++b) every += static_cast<char>(b);
  // 0x81 has no character assigned in Windows-1252, so a strict conversion would lose it or
  // replace it.
  ASSERT_NE(every.find('\x81'), std::string::npos);
  base_->CreateTable({"NOTES", {{"ID", FieldType::Long}, {"TEXTE", FieldType::Memo}}, 1, {}});

  auto live = NewQuery({"SELECT * FROM NOTES"}, true);
  live->Open();
  live->Append();
  live->FieldByName("ID").SetInteger(1);
  live->FieldByName("TEXTE").SetString(every);
  live->Post();
  EXPECT_EQ(live->FieldByName("TEXTE").AsString(), every);
  live->Close();

  // Writes the same text by the other route, a bound parameter instead of a live row.
  auto insert = NewQuery({"INSERT INTO NOTES (ID, TEXTE) VALUES (2, :t)"});
  insert->ParamByName("t") = Value::Text(every);
  insert->ExecSql();

  // Searching by the text itself must find both rows, which shows that the two routes store it
  // alike and that a searched value is converted in the same way.
  auto read = NewQuery({"SELECT ID, TEXTE FROM NOTES WHERE TEXTE = :t ORDER BY ID"});
  read->ParamByName("t") = Value::Text(every);
  read->Open();
  int rows = 0;
  for (; !read->Eof(); read->Next(), ++rows) EXPECT_EQ(read->FieldByName("TEXTE").AsString(), every);
  EXPECT_EQ(rows, 2);
}

// The wall clock of the export, whatever the time zone: 02:30 on the night
// summer time starts in France exists in the records.
TEST_P(SqlDriverTest, DatesAndTimesKeepTheirWallClockInAnyTimeZone) {
  // The whole process shares the TZ variable, so its value is saved to be put back for the tests
  // that follow.
  const QByteArray savedZone = qgetenv("TZ");
  qputenv("TZ", "Europe/Paris");
  tzset();
  // In Paris the clocks went from 02:00 straight to 03:00 that night, so 02:30 does not exist as
  // local time. Any conversion through the time zone would shift it by an hour.
  const QDateTime skipped(QDate(2021, 3, 28), QTime(2, 30));
  auto insert = NewQuery({"INSERT INTO MOTCONSU (MOTCONSU_ID, DATE_CONSULTATION) VALUES (1, :d)"});
  insert->ParamByName("d") = Value::DateTime(skipped);
  insert->ExecSql();
  auto live = NewQuery({"SELECT * FROM MOTCONSU"}, true);
  live->Open();
  live->Append();
  live->FieldByName("MOTCONSU_ID").SetInteger(2);
  // One minute later than the first row, so that the two routes, parameter and live row, can be
  // told apart when read back.
  live->FieldByName("DATE_CONSULTATION").SetDateTime(QDateTime(skipped.date(), QTime(2, 31)));
  live->Post();
  auto read = NewQuery({"SELECT DATE_CONSULTATION FROM MOTCONSU ORDER BY MOTCONSU_ID"});
  read->Open();
  const QDateTime first = read->FieldAt(0).AsDateTime();
  read->Next();
  const QDateTime second = read->FieldAt(0).AsDateTime();
  // A null value means that TZ was not set at all, which differs from being set to an empty text.
  // The values have been read by now, so the checks below no longer depend on the zone; tzset
  // makes the C library take the change.
  if (savedZone.isNull()) qunsetenv("TZ"); else qputenv("TZ", savedZone);
  tzset();
  EXPECT_EQ(first.date(), skipped.date());
  EXPECT_EQ(first.time(), QTime(2, 30));
  EXPECT_EQ(second.time(), QTime(2, 31));
}

TEST_P(SqlDriverTest, EditAndDeleteAddressTheRowByItsKeyOrByAllItsValues) {
  // The 0 means that no field is a key, so the same KEY_NAME may appear twice and a row can be
  // found again only by comparing its values.
  base_->CreateTable({"ID_VALUES", {{"KEY_NAME", FieldType::Alpha, 31}, {"LAST_VALUE", FieldType::Long}}, 0, {}});
  auto insert = NewQuery({"INSERT INTO ID_VALUES values (:chaine, 0)"});
  // The two PATIENTS rows are identical, 0 included, so a condition on their values matches both.
  // Edit and Delete must still touch just one.
  for (const char* name : {"MEDECINS", "PATIENTS", "PATIENTS", "CPBANKS"}) {
    insert->ParamByName("chaine") = Value::Text(name);
    insert->ExecSql();
  }
  Table t;
  t.SetDatabase(&base_->Database());
  t.SetTableName("ID_VALUES");
  t.SetIndexFieldNames("KEY_NAME");
  t.Open();
  ASSERT_TRUE(t.FindKey({Value::Text("PATIENTS")}));
  t.Edit();
  t.FieldByName("LAST_VALUE").SetInteger(42);
  t.Post();
  EXPECT_EQ(Count("SELECT Count(*) FROM ID_VALUES WHERE LAST_VALUE = 42"), 1);  // one of the twins
  // The twins now differ, 42 and 0. Whichever FindKey lands on, the delete must leave the other in
  // place.
  ASSERT_TRUE(t.FindKey({Value::Text("PATIENTS")}));
  t.Delete();
  EXPECT_EQ(Count("SELECT Count(*) FROM ID_VALUES WHERE KEY_NAME = 'PATIENTS'"), 1);

  auto live = NewQuery({"SELECT * FROM MOTCONSU WHERE PATIENTS_ID = :p"}, true);
  live->ParamByName("p") = Value::Integer(12);
  live->Open();
  live->Append();
  live->FieldByName("MOTCONSU_ID").SetInteger(5);
  live->FieldByName("PATIENTS_ID").SetInteger(12);
  live->Post();
  live->Edit();
  // The update has to look for the old key, 5, while writing the new one, 6; searching for 6 would
  // find no row.
  live->FieldByName("MOTCONSU_ID").SetInteger(6);  // the key itself changes
  live->FieldByName("AUTRES").SetString("vu");
  live->Post();
  EXPECT_EQ(Count("SELECT Count(*) FROM MOTCONSU WHERE MOTCONSU_ID = 6 AND AUTRES = 'vu'"), 1);
  // After the change of key the cursor must know the row as 6, or this delete would miss it.
  live->Delete();
  EXPECT_EQ(Count("SELECT Count(*) FROM MOTCONSU"), 0);
}

TEST_P(SqlDriverTest, TableListingEmptyingAndAddingAField) {
  base_->CreateTable({"DATA5", {{"DATA5_ID", FieldType::Long}, {"PATIENTS_ID", FieldType::Long}}, 1, {}});
  Connection& c = base_->Direct();
  std::vector<std::string> names = c.TableNames();
  // PostgreSQL folds unquoted names to lower case, so the names are raised to upper case before
  // comparing. The order is checked as well.
  for (std::string& n : names) n = platform::UpperAscii(n);
  EXPECT_EQ(names, (std::vector<std::string>{"DATA5", "MOTCONSU"}));

  auto insert = NewQuery({"INSERT INTO MOTCONSU (MOTCONSU_ID, PATIENTS_ID) VALUES (:id, 12)"});
  for (int id = 1; id <= 3; ++id) {
    insert->ParamByName("id") = Value::Integer(id);
    insert->ExecSql();
  }
  auto live = NewQuery({"SELECT * FROM MOTCONSU"}, true);
  live->Open();  // a prepared SELECT * must follow the new field

  c.AddField("MOTCONSU", {"TELEPHONE_PORTABLE", FieldType::Alpha, 19});
  const std::vector<FieldDef> fields = c.TableFields("motconsu");
  // The new field comes last, after those the table was created with, and reports the type and
  // size it was given. Asking for "motconsu" also shows that the table name is matched without
  // regard to case.
  ASSERT_EQ(fields.size(), Consultations().fields.size() + 1);
  EXPECT_TRUE(platform::EqualsIgnoreAsciiCase(fields.back().name, "TELEPHONE_PORTABLE"));
  EXPECT_EQ(fields.back().type, FieldType::Alpha);
  EXPECT_EQ(fields.back().size, 19);
  EXPECT_EQ(fields[2].type, FieldType::Timestamp);
  EXPECT_EQ(fields[5].type, FieldType::Memo);
  // Adding a field must keep the three rows already there.
  EXPECT_EQ(Count("SELECT Count(*) FROM MOTCONSU WHERE PATIENTS_ID = 12"), 3);

  // Opening the same query again must bring the new field, which is then written like any other.
  live->Close();
  live->Open();
  EXPECT_NE(live->FindField("TELEPHONE_PORTABLE"), nullptr);
  live->Append();
  live->FieldByName("MOTCONSU_ID").SetInteger(4);
  live->FieldByName("TELEPHONE_PORTABLE").SetString("06 12 34 56 78");
  live->Post();

  Table t;
  t.SetDatabase(&base_->Database());
  t.SetTableName("MOTCONSU");
  // The table is emptied by name, without being opened first.
  t.EmptyTable();
  EXPECT_EQ(Count("SELECT Count(*) FROM MOTCONSU"), 0);
  EXPECT_THROW(c.TableFields("ABSENT"), EngineError);
}

TEST_P(SqlDriverTest, AFieldAddedThroughAnotherConnectionIsSeenByStatementsAlreadyRun) {
  auto all = NewQuery({"SELECT * FROM MOTCONSU"}, true);
  // Runs the statement once before the table changes, so that anything the connection keeps about
  // it is out of date at the second Open.
  all->Open();
  all->Append();
  all->FieldByName("MOTCONSU_ID").SetInteger(1);
  all->Post();
  all->Close();
  // Writes are committed in groups: the other connection changes the table
  // once this one's writes are committed.
  base_->Direct().Flush();

  Database other(base_->session());
  other.SetDatabaseName(base_->Alias());
  other.Connect();
  other.connection().AddField("MOTCONSU", {"NOM_DE_JEUNE_FILLE", FieldType::Alpha, 50});

  // The same query object is opened again: its field list and the insert built from it must both
  // include the column added elsewhere.
  all->Open();
  ASSERT_NE(all->FindField("NOM_DE_JEUNE_FILLE"), nullptr);
  all->Append();
  all->FieldByName("MOTCONSU_ID").SetInteger(2);
  all->FieldByName("NOM_DE_JEUNE_FILLE").SetString("Dupont");
  all->Post();
  EXPECT_EQ(all->FieldByName("NOM_DE_JEUNE_FILLE").AsString(), "Dupont");
  EXPECT_EQ(Count("SELECT Count(*) FROM MOTCONSU WHERE NOM_DE_JEUNE_FILLE = 'Dupont'"), 1);
}

// Each call carries one name that is not a plain identifier, in a different place: table, field or
// index list. A name cannot be bound as a parameter, so it has to be refused before it becomes
// part of a statement.
TEST_P(SqlDriverTest, NamesThatAreNotPlainNamesNeverReachTheServer) {
  Connection& c = base_->Direct();
  const std::string hostile = "MOTCONSU; DROP TABLE MOTCONSU";
  EXPECT_THROW(c.OpenTable(hostile, ""), EngineError);
  EXPECT_THROW(c.EmptyTable(hostile), EngineError);
  EXPECT_THROW(c.TableFields(hostile), EngineError);
  EXPECT_THROW(c.AddField("MOTCONSU", {"X INT, Y", FieldType::Long}), EngineError);
  // The semicolon is the ordinary separator of an index field list; what is refused is the second
  // entry, where DESC follows the field name.
  EXPECT_THROW(c.OpenTable("MOTCONSU", "PATIENTS_ID;DATE_CONSULTATION DESC"), EngineError);
  EXPECT_THROW(c.CreateTable({"T2", {{"A\"B", FieldType::Long}}, 0, {}}), EngineError);
  // The table still has its nine fields, so none of the refused calls dropped or altered it.
  EXPECT_EQ(c.TableFields("MOTCONSU").size(), Consultations().fields.size());
}

// Runs each test of the fixture once per flavour; GetParam gives the flavour of the current run.
INSTANTIATE_TEST_SUITE_P(Flavours, SqlDriverTest, QN_SQL_FLAVOURS);

}  // namespace
}  // namespace engine
