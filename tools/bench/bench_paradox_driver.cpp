// Measures the Paradox driver on the statement patterns of the heaviest
// stages, on a base in a temporary folder:
//   - patients: one row appended through a live "SELECT * FROM PATIENTS" and
//     one through a live "SELECT * FROM ANTECED" per patient, in export
//     order (identifiers not ascending);
//   - antecedents: per record, the select of AUTRES by PATIENTS_ID, then the
//     update of AUTRES by PATIENTS_ID;
//   - consultations: per record, the count by patient and date, then an
//     append through the table, or a seek by patient and date and an edit.
//
//   bench_paradox_driver [patients] [consultations]   (default 20000 100000)
#include <QDateTime>
#include <algorithm>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "engine/paradox/driver/paradox_driver.h"

namespace {

using engine::FieldType;
using engine::Value;
using Clock = std::chrono::steady_clock;

// Clock is steady_clock, so a change of the system time during a run cannot distort the figure.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The rate is a floating-point division: 20000 rows in 4.0 s print as 5000 /s.
void Report(const char* what, long count, double seconds) {
  std::printf("%-44s %9ld in %7.2f s  %10.0f /s\n", what, count, seconds, count / seconds);
}

// The order of the fields is part of the contract with the stages below: they pass rows to Insert
// by position and read columns back by index. Moving or adding a field here means changing those
// rows too.
void CreateTables(engine::Connection& db) {
  db.CreateTable({"PATIENTS",
                  {{"PATIENTS_ID", FieldType::Long, 0},
                   {"MEDECINS_ID", FieldType::Long, 0},
                   {"NOM", FieldType::Alpha, 50},
                   {"PRENOM", FieldType::Alpha, 50},
                   {"NE_LE", FieldType::Date, 0},
                   {"AUTRES_INFORMATIONS", FieldType::Memo, 40}},
                  1,
                  {}});
  db.CreateTable({"ANTECED",
                  {{"ANTECED_ID", FieldType::Long, 0},
                   {"PATIENTS_ID", FieldType::Long, 0},
                   {"PROFESSION_ACTUELLE", FieldType::Alpha, 50},
                   {"AUTRES", FieldType::Memo, 40}},
                  1,
                  {{"PATIENTS_ID"}}});
  // Counted from 0, PATIENTS_ID and DATE_CONSULTATION are fields 1 and 2, the positions
  // Consultations gives to Seek, and MOTIF_DE_CONSULTATION is field 4, which it edits as row[4].
  db.CreateTable({"MOTCONSU",
                  {{"MOTCONSU_ID", FieldType::Long, 0},
                   {"PATIENTS_ID", FieldType::Long, 0},
                   {"DATE_CONSULTATION", FieldType::Date, 0},
                   {"MEDECINS_ID", FieldType::Long, 0},
                   {"MOTIF_DE_CONSULTATION", FieldType::Memo, 40},
                   {"AUTRES", FieldType::Memo, 40}},
                  1,
                  {{"PATIENTS_ID", "DATE_CONSULTATION"}}});
}

void Patients(engine::Connection& db, int patients) {
  std::vector<int> ids(static_cast<size_t>(patients));
  for (int i = 0; i < patients; ++i) ids[static_cast<size_t>(i)] = i + 1;
  // The list stays a permutation of 1..patients, so each identifier is inserted exactly once, only
  // out of order. The fixed seed repeats the same order from run to run with the same standard
  // library.
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  // Both row sets are opened before the clock starts and stay open through the loop, so the figure
  // covers the appends and not the opening.
  auto patientRows = db.OpenQuery("SELECT * FROM PATIENTS", {}, true);
  auto antecedentRows = db.OpenQuery("SELECT * FROM ANTECED", {}, true);
  const auto start = Clock::now();
  for (int i = 0; i < patients; ++i) {
    const int id = ids[static_cast<size_t>(i)];
    // The remainder keeps birth dates between 1 January 1950 and 19999 days later, in October
    // 2004, however many patients are asked for.
    patientRows->Insert({Value::Integer(id), Value::Integer(1), Value::Text("DUPONT"), Value::Text("Jean"),
                         Value::Date(QDate(1950, 1, 1).addDays(id % 20000)),
                         Value::Text("Situation : mari\xE9\r\r\n")});
    // ANTECED_ID ascends while PATIENTS_ID follows the shuffled order. AUTRES starts as null,
    // which Antecedents has to tell from a text.
    antecedentRows->Insert({Value::Integer(i + 1), Value::Integer(id), Value::Text("Boulanger"), Value()});
  }
  Report("patients (2 live appends each)", patients, Seconds(start));
}

// With three records per patient on average, the same patient comes up several times, so the
// selects meet null texts at first and longer and longer ones later.
void Antecedents(engine::Connection& db, int patients) {
  const std::string select = "SELECT AUTRES FROM ANTECED\nWHERE PATIENTS_ID = :patients_id";
  const std::string update = "UPDATE ANTECED SET AUTRES = :autres\nWHERE PATIENTS_ID = :patients_id";
  std::mt19937 random(11);
  const int records = patients * 3;
  std::vector<Value> row;
  const auto start = Clock::now();
  for (int i = 0; i < records; ++i) {
    // The draw falls in 1..patients, the identifiers Patients inserted: with 20000 patients, a
    // remainder of 19999 gives 20000. The count must not be zero, which main ensures.
    const Value patient = Value::Integer(1 + static_cast<int>(random() % static_cast<unsigned>(patients)));
    auto current = db.OpenQuery(select, {{"patients_id", patient}}, false);
    std::string text;
    if (current->First()) {
      current->Read(row);
      if (!row[0].IsNull()) text = row[0].text();
    }
    // The text grows at each visit to a patient: 6 bytes at the first, 13 at the second, 20 at the
    // third. Each update thus writes back the whole earlier text plus one line.
    text = text.empty() ? "Asthme" : text + "\rAsthme";
    db.Execute(update, {{"autres", Value::Text(text)}, {"patients_id", patient}});
  }
  Report("antecedents (select + update by patient)", records, Seconds(start));
}

void Consultations(engine::Connection& db, int patients, int consultations) {
  const std::string count =
      "SELECT Count(*) from MOTCONSU WHERE PATIENTS_ID=:patientsID AND DATE_CONSULTATION=:dateConsultation";
  auto table = db.OpenTable("MOTCONSU", "PATIENTS_ID;DATE_CONSULTATION");
  std::mt19937 random(13);
  std::vector<Value> row;
  int next = 0, merged = 0;
  const auto start = Clock::now();
  for (int i = 0; i < consultations; ++i) {
    const Value patient = Value::Integer(1 + static_cast<int>(random() % static_cast<unsigned>(patients)));
    // Dates span 3000 days, from 1 January 2000 to 18 March 2008.
    const Value date = Value::Date(QDate(2000, 1, 1).addDays(static_cast<int>(random() % 3000)));
    // The count has to see the rows appended through the table earlier in this loop; otherwise a
    // repeated patient and date would be appended again instead of merged.
    auto counted = db.OpenQuery(count, {{"patientsID", patient}, {"dateConsultation", date}}, false);
    counted->First();
    counted->Read(row);
    // At the default sizes there are 20000 x 3000 = 60 million possible pairs for 100000 draws, so
    // only some 80 merges are to be expected. Fewer patients or more consultations exercise the
    // edit branch more.
    if (row[0].integer() < 1) {
      // The identifier advances only on an append, so next is also the number of rows written, and
      // next + merged equals consultations.
      table->Insert({Value::Integer(++next), patient, date, Value::Integer(1), Value::Text("Toux"), Value()});
    } else {
      // This relies on the count above having found a row for the same pair. Read then replaces
      // the count held in row with the full record, so that Update writes the other fields back as
      // they were read.
      table->Seek({1, 2}, {patient, date});
      table->Read(row);
      row[4] = Value::Text(row[4].text() + "\rContr\xF4le");
      table->Update(row);
      ++merged;
    }
  }
  Report("consultations (count + append or seek/edit)", consultations, Seconds(start));
  std::printf("  %d rows written, %d merged\n", next, merged);
}

}  // namespace

// Patients must run before Antecedents, whose selects and updates look for the rows it appends. An
// argument that is not a number becomes 0: that ends the program for patients, but is accepted as
// no consultations.
int main(int argc, char** argv) {
  const int patients = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int consultations = argc > 2 ? std::atoi(argv[2]) : 100000;
  // Declared before the connection, the folder is destroyed after it, so the tables are closed
  // before their files are removed.
  QTemporaryDir folder;
  if (!folder.isValid() || patients < 1 || consultations < 0) return 1;
  auto db = engine::paradox::ParadoxDriver().Connect({"PATH=" + folder.path().toStdString()});
  CreateTables(*db);
  Patients(*db, patients);
  Antecedents(*db, patients);
  Consultations(*db, patients, consultations);
  return 0;
}
