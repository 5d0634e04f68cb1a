// The import's statements, in the order of a run, on a Paradox base and on
// a SQL base (SQLite, and PostgreSQL when the test server is there): both
// must give the same rows and the same counts.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <sstream>

#include "database/destination_schema.h"
#include "engine/database.h"
#include "engine/engine_error.h"
#include "engine/session.h"
#include "paradox_test_base.h"
#include "tests/engine/paradox/localsql/import_statements.h"
#include "tests/support/postgres_server.h"
#include "tests/support/test_base.h"

namespace paradox_test {
namespace {

using namespace import_statements;

// Builds a timestamp at midnight, so a date given as date and time falls on the same day as one
// given as a plain date.
Value TS(int y, int m, int d) { return Value::DateTime(QDateTime(QDate(y, m, d), QTime(0, 0))); }

// Values are compared by their printed form, which lets answers from different engines sit side by
// side as plain strings.
std::string Render(const Value& v) {
  std::ostringstream out;
  engine::PrintTo(v, &out);
  return out.str();
}

// What a base answered, step by step, as text.
class Transcript {
 public:
  // Keeps a reference only: the connection must outlive the transcript.
  explicit Transcript(engine::Connection& db) : db_(db) {}

  // A statement the base refuses leaves a line too, so the run goes on and both bases must refuse
  // the same steps. An exception other than EngineError escapes and ends the test.
  void Exec(const char* sql, const ParamList& params = {}) {
    std::string line = std::string(sql) + " -> ";
    try {
      line += std::to_string(db_.Execute(sql, params)) + " row(s)";
    } catch (const engine::EngineError& error) {
      // Only the code is recorded: the bases must agree on the kind of error, not on its wording.
      line += "error " + std::to_string(static_cast<int>(error.code()));
    }
    lines_.push_back(line);
  }

  // Rows in any order: a statement without ORDER BY promises none.
  void Select(const char* sql, const ParamList& params = {}) {
    auto cursor = db_.OpenQuery(sql, params, false);
    std::vector<std::string> rows;
    for (const auto& row : AllRows(*cursor)) {
      std::string text;
      for (const Value& v : row) text += Render(v) + " | ";
      rows.push_back(text);
    }
    // Sorts by the rendered text, not by value, so a difference in row order alone never makes two
    // transcripts differ.
    std::sort(rows.begin(), rows.end());
    std::string line = std::string(sql) + " ->";
    for (const auto& row : rows) line += "\n  " + row;
    lines_.push_back(line);
  }

  // Appends a row through a live "SELECT * FROM table", fields by name.
  void Append(engine::Cursor& live, const std::vector<std::pair<std::string, Value>>& values) {
    // Fields the caller doesn't name keep a default Value. Names match without regard to case, and
    // a name that matches no field changes nothing.
    std::vector<Value> row(live.Fields().size());
    for (const auto& [name, value] : values) {
      for (size_t i = 0; i < row.size(); ++i) {
        if (platform::EqualsIgnoreAsciiCase(live.Fields()[i].name, name)) row[i] = value;
      }
    }
    live.Insert(row);
  }

  void Note(const std::string& line) { lines_.push_back(line); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  engine::Connection& db_;
  std::vector<std::string> lines_;
};

// The destination tables plus DATA2, a copy of the prescription table with its own name and first
// field name.
std::vector<engine::TableSchema> Schema() {
  std::vector<engine::TableSchema> tables = database::DestinationTables();
  // Copied by value before push_back, which may move the vector's elements and leave a pointer
  // into it dangling.
  engine::TableSchema prescriptions =
      *database::FindTable(tables, database::kPrescriptionTable);
  prescriptions.name = "DATA2";
  prescriptions.fields[0].name = "DATA2_ID";
  tables.push_back(prescriptions);
  return tables;
}

// Runs one fixed sequence with fixed values, so line i of one base's transcript answers the same
// statement as line i of the other's. The base must not hold these tables yet, and later steps
// build on the rows of earlier ones.
std::vector<std::string> RunImportStatements(engine::Connection& db) {
  for (const auto& table : Schema()) db.CreateTable(table);
  Transcript t(db);

  // Counters.
  t.Exec(kInsertCounter, {{"key_name", T("MEDECINS")}, {"last_value", I(7)}});
  t.Exec(kCreateCounter, {{"chaine", T("PATMEDTR")}});
  t.Exec(kCreateCounter, {{"chaine", T("MEDECINS")}});  // refused: the counter exists
  t.Select(kSelectAllIdValues);
  t.Select(kSelectLastValue, {{"key_name", T("MEDECINS")}});
  t.Exec(kUpdateLastValue, {{"last_value", I(12)}, {"key_name", T("MEDECINS")}});
  // The name differs from the stored one by case only. The row count here and the counter read
  // next show whether the base matched it (99) or not (12), and both must decide alike.
  t.Exec(kUpdateLastValue, {{"last_value", I(99)}, {"key_name", T("Medecins")}});
  t.Select(kReadCounter, {{"chaine", T("MEDECINS")}});
  // No step creates this counter, so this records how a base answers for a missing one.
  t.Select(kReadCounter, {{"chaine", T("ANTECED")}});

  // Patients, their antecedent rows and links, appended through live results.
  auto patients = db.OpenQuery(kSelectAllPatients, {}, true);
  // The three live results stay open together while rows are appended to each in turn.
  auto antecedents = db.OpenQuery(kSelectAllAntecedents, {}, true);
  auto links = db.OpenQuery(kSelectAllLinks, {}, true);
  for (int p = 1; p <= 3; ++p) {
    // Patients get the ids 41, 42 and 43. The trailing blank in one name, the accented bytes and
    // the doubled carriage return must come back the same from both bases.
    t.Append(*patients, {{"PATIENTS_ID", I(40 + p)},
                         {"NOM", T(p == 2 ? "L\xE9vy " : "Martin")},
                         {"PRENOM", T("Andr\xE9")},
                         {"NE_LE", D(1950, 3, p)},
                         {"AUTRES_INFORMATIONS", T("Situation : mari\xE9\r\r\n")}});
    t.Append(*antecedents, {{"ANTECED_ID", I(p)}, {"PATIENTS_ID", I(40 + p)}, {"PROFESSION_ACTUELLE", T("Boulanger")}});
    t.Append(*links, {{"PATMEDTR_ID", I(p)}, {"PATIENTS_ID", I(40 + p)}, {"MEDTRAIT_ID", I(7)}});
  }
  std::vector<Value> row;
  // Moves within the live result after the appends, so the note tells whether the new rows are
  // visible there and which one comes last.
  links->Last();
  links->Read(row);
  t.Note("last link " + Render(row[0]));
  t.Select(kSelectAllPatients);

  // Antecedents appended to their row, one record at a time.
  const std::pair<int, const char*> antecedentRecords[] = {{42, "Asthme"}, {41, "Tabagisme"}, {42, "All\xE8rgie"},
                                                           {77, "Orphelin"}};
  // Patient 42 comes twice, so its second label is added to the first: "Asthme", then "Asthme", a
  // carriage return and the new label. Patient 77 has no row, so its read finds nothing and its
  // update shows what a base counts when no row matches.
  for (const auto& [patient, label] : antecedentRecords) {
    t.Select(kReadAntecedents, {{"patients_id", I(patient)}});
    auto current = db.OpenQuery(kReadAntecedents, {{"patients_id", I(patient)}}, false);
    std::string text;
    if (current->First()) {
      current->Read(row);
      // A NULL field counts as empty text, so the first label is stored without a leading carriage
      // return.
      if (!row[0].IsNull()) text = row[0].text();
    }
    t.Exec(kUpdateAntecedents, {{"autres", T(text.empty() ? label : text + "\r" + label)}, {"patients_id", I(patient)}});
  }
  t.Select("SELECT PATIENTS_ID, AUTRES FROM ANTECED");

  // Consultations: the duplicate test, then insert or merge.
  const ParamList first = {{"patientsID", I(42)}, {"dateConsultation", D(2001, 3, 5)}};
  // Counted before and after the inserts. The second consultation has the same date but patient
  // 41, so a test that ignored the patient would count one too many.
  t.Select(kCountConsultations, first);
  t.Exec(kInsertConsultation, {{"id", I(1)}, {"patientsID", I(42)}, {"dateConsultation", D(2001, 3, 5)},
                               {"medecinsID", I(3)}, {"motif", T("Toux")}});
  t.Exec(kInsertConsultation, {{"id", I(2)}, {"patientsID", I(41)}, {"dateConsultation", D(2001, 3, 5)},
                               {"medecinsID", I(3)}, {"motif", Null()}});
  t.Select(kCountConsultations, first);
  t.Select(kReadConsultation, first);
  // A lone carriage return separates the two reasons, and must be stored as it is.
  t.Exec(kUpdateConsultation, {{"medecinsID", I(4)}, {"motif", T("Toux\rContr\xF4le")}, {"motconsu_id", I(1)}});
  t.Exec(kUpdateDetails, {{"autres", T("D\xE9tail\r\n")}, {"consid", I(1)}});
  t.Select(kReadDetails, {{"consid", I(1)}});
  t.Select(kConsultationDate, {{"ConsID", I(2)}});
  // No consultation has the id 9: the answer for a missing one is compared as well.
  t.Select(kConsultationDate, {{"ConsID", I(9)}});

  // Letters.
  t.Exec(kInsertLetter, {{"lettersID", I(1)}, {"patientsID", I(42)}, {"dateconsultation", D(2001, 3, 6)},
                         {"filename", T("LET1.HED")}, {"description", T("Compte rendu n\xB0 2")}});
  t.Select("SELECT * FROM LETTERS");

  // Prescriptions, by patient and consultation date.
  const ParamList key = {{"patientsID", I(42)}, {"dateConsultation", TS(2001, 3, 5)}};
  // The date is now a timestamp at midnight, where the consultations used a plain date.
  t.Select(kCountPrescriptions, key);
  ParamList insert = key;
  // Insert and update both start from a copy of the key, so that they, the counts and the read all
  // work on the same patient and date.
  insert.insert(insert.end(), {{"dataID", I(1)}, {"motconsuID", I(1)}, {"prescription", T("N1\r\nP1\r\r\n")},
                               {"autres", T("R1")}});
  t.Exec(kInsertPrescription, insert);
  t.Select(kCountPrescriptions, key);
  ParamList update = key;
  update.insert(update.end(), {{"prescription", T("N1\r\nP1\r\n\r\nN2\r\nP2\r\r\n")}, {"autres", T("R1\r\nR2")},
                               {"motconsuID", I(1)}});
  t.Exec(kUpdatePrescription, update);
  t.Select(kReadPrescription, key);
  return t.lines();
}

std::vector<std::string> OnParadox() {
  // Declared first and so destroyed last: the database and the session are gone before the folder
  // with their files is removed.
  QTemporaryDir folder;
  auto session = engine::CreateStandardSession();
  session->AddAlias("CABINET", "PARADOX", {"PATH=" + folder.path().toStdString()});
  engine::Database database(*session);
  database.SetDatabaseName("CABINET");
  database.Connect();
  return RunImportStatements(database.connection());
}

class SameResultsAsSql : public ::testing::TestWithParam<testing_support::Flavour> {};

TEST_P(SameResultsAsSql, ImportStatementsGiveTheSameRowsAndCounts) {
  QN_SKIP_WITHOUT_SERVER(GetParam());
  testing_support::TestBase sqlBase(GetParam());
  // The Paradox side runs anew for each SQL flavour, in a folder of its own.
  const std::vector<std::string> paradox = OnParadox();
  const std::vector<std::string> sql = RunImportStatements(sqlBase.Direct());
  // Guards the loop below, which indexes both lists. The loop uses EXPECT, so one run reports all
  // the steps that differ.
  ASSERT_EQ(paradox.size(), sql.size());
  for (size_t i = 0; i < paradox.size(); ++i) EXPECT_EQ(paradox[i], sql[i]) << "step " << i;
}

INSTANTIATE_TEST_SUITE_P(Flavours, SameResultsAsSql, QN_SQL_FLAVOURS);

}  // namespace
}  // namespace paradox_test
