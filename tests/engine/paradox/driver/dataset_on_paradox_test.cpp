// Tables and queries of the dataset front on a Paradox base, used the way
// the import's stages use them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <utility>

#include "engine/database.h"
#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "paradox_test_base.h"
#include "platform/date_settings.h"

namespace paradox_test {
namespace {

// Exercises the dataset front against a Paradox folder made anew for each test. SetUp makes three
// keyed tables through the database's own connection; the tests then write through a table, a live
// query or plain statements, and read back by another route, so the routes must agree on the same
// data. The shared table t_ is attached to the database there, but each test that uses it must
// name its table before opening it. The last test sets several writers on the row where t_ stands
// and checks what t_ still shows.
class DatasetOnParadox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // Day comes first in the texts used below: "05/03/2001" must read as 5 March, the date the
    // first test counts with QDate(2001, 3, 5).
    platform::SetDateSeparator('/');
    platform::SetShortDateFormat("dd/mm/yyyy");
    session_ = engine::CreateStandardSession();
    session_->AddAlias("CABINET", "PARADOX", {"PATH=" + folder_.path().toStdString()});
    database_ = std::make_unique<engine::Database>(*session_);
    database_->SetDatabaseName("CABINET");
    database_->Connect();
    auto& db = database_->connection();
    // The 1 after the field list makes the first field, MOTCONSU_ID, the whole primary key. The
    // tests rely on it to have a post with a taken ID refused.
    db.CreateTable({"MOTCONSU",
                    {{"MOTCONSU_ID", FieldType::Long, 0},
                     {"PATIENTS_ID", FieldType::Long, 0},
                     {"DATE_CONSULTATION", FieldType::Date, 0},
                     {"MEDECINS_ID", FieldType::Long, 0},
                     {"MOTIF_DE_CONSULTATION", FieldType::Memo, 40}},
                    1,
                    {}});
    db.CreateTable({"CPBANKS", {{"CPBANKS_ID", FieldType::Long, 0}, {"Medecins_ID", FieldType::Long, 0}}, 1, {}});
    db.CreateTable({"PATMEDTR",
                    {{"PATMEDTR_ID", FieldType::Long, 0}, {"PATIENTS_ID", FieldType::Long, 0}, {"MEDTRAIT_ID", FieldType::Long, 0}},
                    1,
                    {}});
    t_.SetDatabase(database_.get());
    count_.SetDatabase(database_.get());
    count_.SetSql("SELECT Count(*) from MOTCONSU WHERE PATIENTS_ID=:patientsID AND DATE_CONSULTATION=:dateConsultation");
  }

  // Closing first lets the query run again with the new parameter values. Count(*) gives one row
  // even when nothing matches, so field 0 can be read without testing for the end.
  int64_t Count(int64_t patient, const QDate& date) {
    count_.Close();
    count_.ParamByName("patientsID") = I(patient);
    count_.ParamByName("dateConsultation") = Value::Date(date);
    count_.Open();
    return count_.FieldAt(0).AsInteger();
  }

  // A consultation as the consultation stage writes it on a Paradox base:
  // a new row, or the motif merged into the row of that patient and date.
  void WriteConsultation(int64_t id, int64_t patient, const std::string& dateText, const std::string& motif) {
    const QDate date = platform::TextToDate(dateText);
    // The count goes through the query while the rows are written through t_, so each post must
    // already be visible to the query here, or a second row would be added instead of a merge.
    if (Count(patient, date) < 1) {
      t_.Append();
      t_.FieldByName("MOTCONSU_ID").SetInteger(id);
      t_.FieldByName("PATIENTS_ID").SetInteger(patient);
      t_.FieldByName("DATE_CONSULTATION").SetString(dateText);
      t_.FieldByName("MOTIF_DE_CONSULTATION").SetString(motif);
    } else {
      // The key values follow the order of the index fields, so t_ must be open on
      // PATIENTS_ID;DATE_CONSULTATION. The date is given as a date-time at midnight. On failure
      // the assertion leaves this helper only, before the edit and the post.
      ASSERT_TRUE(t_.FindKey({I(patient), Value::DateTime(QDateTime(date, QTime(0, 0)))}));
      t_.Edit();
      const std::string stored = t_.FieldByName("MOTIF_DE_CONSULTATION").AsString();
      // Only the motif changes: the merged row keeps its first ID, and the id passed in is not
      // used.
      t_.FieldByName("MOTIF_DE_CONSULTATION").SetString(stored + "\r" + motif);
    }
    t_.Post();
  }

  // Members are destroyed in reverse order: the query and the table go before the database they
  // are attached to, then the session, and last the folder with the files.
  QTemporaryDir folder_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<engine::Database> database_;
  engine::Table t_;
  engine::Query count_;
};

TEST_F(DatasetOnParadox, ConsultationsMergeByPatientAndDateThroughTheTableAndTheCountQuery) {
  t_.SetTableName("MOTCONSU");
  t_.SetIndexFieldNames("PATIENTS_ID;DATE_CONSULTATION");
  t_.Open();
  WriteConsultation(1, 12, "05/03/2001", "Toux");
  WriteConsultation(2, 13, "05/03/2001", "Fi\xE8vre");
  // Patient 12 already has a row on that date, so this merges into row 1 and leaves ID 3 free for
  // the next call, which has a new date.
  WriteConsultation(3, 12, "05/03/2001", "Contr\xF4le");
  WriteConsultation(3, 12, "06/03/2001", "Suivi");

  // A refused row is cancelled and the table goes on.
  t_.Append();
  t_.FieldByName("MOTCONSU_ID").SetInteger(1);
  // ID 1 belongs to the first consultation, so the key refuses the row.
  EXPECT_THROW(t_.Post(), engine::EngineError);
  t_.Cancel();

  engine::Query all;
  all.SetDatabase(database_.get());
  all.SetSql("SELECT MOTCONSU_ID, PATIENTS_ID, MOTIF_DE_CONSULTATION FROM MOTCONSU");
  all.Open();
  std::vector<std::string> rows;
  for (; !all.Eof(); all.Next()) {
    rows.push_back(all.FieldAt(0).AsString() + " " + all.FieldAt(1).AsString() + " " + all.FieldAt(2).AsString());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1 12 Toux\rContr\xF4le", "2 13 Fi\xE8vre", "3 12 Suivi"}));
  EXPECT_EQ(Count(12, QDate(2001, 3, 5)), 1);
}

TEST_F(DatasetOnParadox, TheBankAccountWalkKeepsOnlyTheFirstUsersRows) {
  t_.SetTableName("CPBANKS");
  t_.Open();
  // One owner to keep, one other, the first again, and a null, which must not read as 1.
  const Value owners[] = {I(1), I(2), I(1), Null()};
  for (int i = 0; i < 4; ++i) {
    t_.Append();
    t_.FieldByName("CPBANKS_ID").SetInteger(i + 1);
    t_.FieldByName("Medecins_ID").SetValue(owners[i]);
    t_.Post();
  }
  t_.Close();
  t_.Open();
  while (!t_.Eof()) {
    if (t_.FieldByName("Medecins_ID").AsInteger() == 1) {
      t_.Next();
    } else {
      // No Next here: after a delete the following row is current. Row 1 is kept, row 2 goes and
      // row 3 becomes current and is kept, then row 4 goes and the walk ends.
      t_.Delete();
    }
  }
  t_.First();
  std::vector<int64_t> kept;
  for (; !t_.Eof(); t_.Next()) kept.push_back(t_.FieldByName("CPBANKS_ID").AsInteger());
  EXPECT_EQ(kept, (std::vector<int64_t>{1, 3}));
}

TEST_F(DatasetOnParadox, ALiveQueryStandsOnTheLastRowItPosted) {
  engine::Query links;
  links.SetDatabase(database_.get());
  links.SetSql("SELECT * FROM PATMEDTR");
  links.SetRequestLive(true);
  links.Open();
  // The IDs are out of order on purpose: after 1 is posted behind 2, the query must show 41 for
  // PATIENTS_ID, not the 42 of the row posted before.
  for (int id : {2, 1, 3}) {
    links.Append();
    links.FieldByName("PATMEDTR_ID").SetInteger(id);
    links.FieldByName("PATIENTS_ID").SetInteger(40 + id);
    links.Post();
    EXPECT_EQ(links.FieldByName("PATIENTS_ID").AsInteger(), 40 + id);
  }
  // ID 3 is both the highest and the last posted, so it is last in key order and in order of
  // writing alike.
  links.Last();
  EXPECT_EQ(links.FieldByName("PATMEDTR_ID").AsInteger(), 3);
}

// A dataset reads its current row only once a value of it is used: until
// then, whatever another writer does to the table must not show in it.
TEST_F(DatasetOnParadox, TheCurrentRowReadsAsItWasWhenItBecameCurrent) {
  auto& db = database_->connection();
  engine::Table other;
  other.SetDatabase(database_.get());
  other.SetTableName("MOTCONSU");
  other.SetIndexFieldNames("MOTCONSU_ID");
  const std::pair<const char*, std::function<void()>> writers[] = {
      {"an update statement",
       [&] {
         db.Execute("UPDATE MOTCONSU SET MOTIF_DE_CONSULTATION = :m WHERE MOTCONSU_ID = 2", {{"m", T("Autre")}});
       }},
      {"a delete statement", [&] { db.Execute("DELETE FROM MOTCONSU WHERE MOTCONSU_ID = 2", {}); }},
      {"another table's edit",
       [&] {
         // Opened and closed at each use, so that this second table starts from the rows as they
         // then are.
         other.Open();
         ASSERT_TRUE(other.FindKey({I(2)}));
         other.Edit();
         other.FieldByName("MOTIF_DE_CONSULTATION").SetString("Autre");
         other.Post();
         other.Close();
       }},
      {"a row inserted before it", [&] { db.Execute("INSERT INTO MOTCONSU (MOTCONSU_ID) VALUES (1)", {}); }},
  };
  // These are the first field reads after the other writer's work, so nothing between the row
  // becoming current and the write may read a field of t_, or the case would prove nothing.
  auto expectRowTwo = [&](const char* writer, const char* how) {
    EXPECT_EQ(t_.FieldByName("MOTCONSU_ID").AsInteger(), 2) << writer << ", " << how;
    EXPECT_EQ(t_.FieldByName("MOTIF_DE_CONSULTATION").AsString(), "Toux") << writer << ", " << how;
  };
  // A post refused, another writer at work, then the cancel.
  auto refuseWriteAndCancel = [&](const char* writer, const std::function<void()>& write, const char* how) {
    // Callers leave t_ in an append or edit whose key is already taken, so this post must fail.
    // The closing delete leaves the table empty for the next case.
    EXPECT_THROW(t_.Post(), engine::EngineError);
    write();
    t_.Cancel();
    expectRowTwo(writer, how);
    t_.Close();
    db.Execute("DELETE FROM MOTCONSU", {});
  };
  t_.SetTableName("MOTCONSU");
  t_.SetIndexFieldNames("MOTCONSU_ID");
  for (const auto& [writer, write] : writers) {
    // Made current by its post.
    t_.Open();
    t_.EmptyTable();
    t_.Append();
    t_.FieldByName("MOTCONSU_ID").SetInteger(2);
    t_.FieldByName("MOTIF_DE_CONSULTATION").SetString("Toux");
    t_.Post();
    write();
    expectRowTwo(writer, "posted");
    t_.Close();

    // Made current by a seek.
    db.Execute("DELETE FROM MOTCONSU", {});
    db.Execute("INSERT INTO MOTCONSU (MOTCONSU_ID, MOTIF_DE_CONSULTATION) VALUES (2, 'Toux')", {});
    t_.Open();
    ASSERT_TRUE(t_.FindKey({I(2)}));
    write();
    expectRowTwo(writer, "found");
    t_.Close();

    // Made current again by the cancel of an append after its post.
    db.Execute("DELETE FROM MOTCONSU", {});
    t_.Open();
    t_.Append();
    t_.FieldByName("MOTCONSU_ID").SetInteger(2);
    t_.FieldByName("MOTIF_DE_CONSULTATION").SetString("Toux");
    t_.Post();
    t_.Append();
    // Repeats the key just posted, so the second post is refused and the cancel must return to the
    // first row.
    t_.FieldByName("MOTCONSU_ID").SetInteger(2);
    refuseWriteAndCancel(writer, write, "cancelled");

    // Made current again by the cancel of a refused edit.
    db.Execute("INSERT INTO MOTCONSU (MOTCONSU_ID, MOTIF_DE_CONSULTATION) VALUES (2, 'Toux')", {});
    // Row 3 is there only to be collided with when the edit changes the key from 2 to 3.
    db.Execute("INSERT INTO MOTCONSU (MOTCONSU_ID) VALUES (3)", {});
    t_.Open();
    ASSERT_TRUE(t_.FindKey({I(2)}));
    t_.Edit();
    t_.FieldByName("MOTCONSU_ID").SetInteger(3);
    // A cancel that kept the edited values would show this text instead of "Toux".
    t_.FieldByName("MOTIF_DE_CONSULTATION").SetString("Fievre");
    refuseWriteAndCancel(writer, write, "edit cancelled");
  }
}

}  // namespace
}  // namespace paradox_test
