// Measures the Paradox driver on the statement patterns of the heaviest
// stages, on a base in a temporary folder:
//   - patients: one row appended through a live "SELECT * FROM PATIENTS" and
//     one through a live "SELECT * FROM ANTECED" per patient, in export
//     order (identifiers not ascending);
//   - antecedents: three per patient in random order, gathered (not
//     timed), then each patient's ANTECED row found through the table by
//     PATIENTS_ID, read and written once with its whole text;
//   - consultations: per record, the count by patient and date, then an
//     append through the table, or a seek by patient and date and an edit;
//   - details: two per consultation in random order, gathered (not timed),
//     then each MOTCONSU row found by its key, read and written once.
// Each pattern runs on a practice of the given scale (20,000 patients and
// 100,000 consultations at 1), on one four times that size, and on one of
// the first size with one patient of 15,000 antecedents and one
// consultation of 5,000 details more; the ratios tell whether the cost is
// linear in the export (4) and in the pieces of a row (near 1).
//
//   bench_paradox_driver [SCALE]   (default 1)
#include <QDateTime>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/paradox/driver/paradox_driver.h"

namespace {

using engine::FieldType;
using engine::Value;
using Clock = std::chrono::steady_clock;

// Clock is steady_clock, so a change of the system time during a run cannot distort the figure.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The size of one practice.
struct Practice {
  int patients = 20000;
  int consultations = 100000;
  bool longHistories = false;  // one patient of 15,000 antecedents, one consultation of 5,000 details
};

constexpr int kLongAntecedents = 15000;
constexpr int kLongDetails = 5000;

// The seconds of each pattern, in the order they ran.
using Timings = std::vector<std::pair<std::string, double>>;

void Report(Timings& timings, const char* what, long count, double seconds) {
  std::printf("  %-44s %9ld in %7.2f s  %10.0f /s\n", what, count, seconds, count / seconds);
  timings.emplace_back(what, seconds);
}

// Pieces of text gathered per row, in the order they came.
std::map<int, std::string> Gathered(const std::vector<int>& rows, const char* piece) {
  std::map<int, std::string> texts;
  for (int row : rows) {
    std::string& text = texts[row];
    if (!text.empty()) text += '\r';
    text += piece;
  }
  return texts;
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

void Patients(engine::Connection& db, const Practice& practice, Timings& timings) {
  const int patients = practice.patients;
  std::vector<int> ids(static_cast<size_t>(patients));
  for (int i = 0; i < patients; ++i) ids[static_cast<size_t>(i)] = i + 1;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  auto patientRows = db.OpenQuery("SELECT * FROM PATIENTS", {}, true);
  auto antecedentRows = db.OpenQuery("SELECT * FROM ANTECED", {}, true);
  const auto start = Clock::now();
  for (int i = 0; i < patients; ++i) {
    const int id = ids[static_cast<size_t>(i)];
    patientRows->Insert({Value::Integer(id), Value::Integer(1), Value::Text("DUPONT"), Value::Text("Jean"),
                         Value::Date(QDate(1950, 1, 1).addDays(id % 20000)),
                         Value::Text("Situation : mari\xE9\r\r\n")});
    antecedentRows->Insert({Value::Integer(i + 1), Value::Integer(id), Value::Text("Boulanger"), Value()});
  }
  Report(timings, "patients (2 live appends each)", patients, Seconds(start));
}

// Writes each gathered text into AUTRES of the row that `table` finds by
// `key` (the field numbers of the table's index).
void WriteGathered(engine::Cursor& table, const std::vector<int>& key, size_t autres,
                   const std::map<int, std::string>& texts) {
  std::vector<Value> row;
  for (const auto& [id, text] : texts) {
    if (!table.Seek(key, {Value::Integer(id)})) continue;
    table.Read(row);
    row[autres] = Value::Text(row[autres].IsNull() ? text : row[autres].text() + "\r" + text);
    table.Update(row);
  }
}

void Antecedents(engine::Connection& db, const Practice& practice, Timings& timings) {
  std::mt19937 random(11);
  std::vector<int> patients;
  for (int i = 0; i < practice.patients * 3; ++i)
    patients.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(practice.patients)));
  if (practice.longHistories) patients.insert(patients.end(), kLongAntecedents, 1 + practice.patients / 2);
  const std::map<int, std::string> texts = Gathered(patients, "Asthme");
  auto table = db.OpenTable("ANTECED", "PATIENTS_ID");
  const auto start = Clock::now();
  WriteGathered(*table, {1}, 3, texts);
  Report(timings, "antecedents (gathered, one write per patient)", static_cast<long>(patients.size()), Seconds(start));
}

void Consultations(engine::Connection& db, const Practice& practice, Timings& timings, int& written) {
  const std::string count =
      "SELECT Count(*) from MOTCONSU WHERE PATIENTS_ID=:patientsID AND DATE_CONSULTATION=:dateConsultation";
  auto table = db.OpenTable("MOTCONSU", "PATIENTS_ID;DATE_CONSULTATION");
  std::mt19937 random(13);
  std::vector<Value> row;
  int next = 0, merged = 0;
  const auto start = Clock::now();
  for (int i = 0; i < practice.consultations; ++i) {
    const Value patient = Value::Integer(1 + static_cast<int>(random() % static_cast<unsigned>(practice.patients)));
    const Value date = Value::Date(QDate(2000, 1, 1).addDays(static_cast<int>(random() % 3000)));
    auto counted = db.OpenQuery(count, {{"patientsID", patient}, {"dateConsultation", date}}, false);
    counted->First();
    counted->Read(row);
    if (row[0].integer() < 1) {
      table->Insert({Value::Integer(++next), patient, date, Value::Integer(1), Value::Text("Toux"), Value()});
    } else {
      table->Seek({1, 2}, {patient, date});
      table->Read(row);
      row[4] = Value::Text(row[4].text() + "\rContr\xF4le");
      table->Update(row);
      ++merged;
    }
  }
  Report(timings, "consultations (count + append or seek/edit)", practice.consultations, Seconds(start));
  std::printf("    %d rows written, %d merged\n", next, merged);
  written = next;
}

void Details(engine::Connection& db, const Practice& practice, int consultations, Timings& timings) {
  std::mt19937 random(17);
  std::vector<int> rows;
  for (int i = 0; i < consultations * 2; ++i)
    rows.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(consultations)));
  if (practice.longHistories) rows.insert(rows.end(), kLongDetails, 1 + consultations / 2);
  const std::map<int, std::string> texts = Gathered(rows, "Spirom\xE9trie normale");
  auto table = db.OpenTable("MOTCONSU", "MOTCONSU_ID");
  const auto start = Clock::now();
  WriteGathered(*table, {0}, 5, texts);
  Report(timings, "details (gathered, one write per consultation)", static_cast<long>(rows.size()), Seconds(start));
}

// Runs every pattern on a fresh base; false when no base could be made.
bool Run(const Practice& practice, Timings& timings) {
  QTemporaryDir folder;
  if (!folder.isValid()) return false;
  auto db = engine::paradox::ParadoxDriver().Connect({"PATH=" + folder.path().toStdString()});
  CreateTables(*db);
  Patients(*db, practice, timings);
  Antecedents(*db, practice, timings);
  int consultations = 0;
  Consultations(*db, practice, timings, consultations);
  Details(*db, practice, consultations, timings);
  db->Flush();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (scale <= 0) return 2;
  Practice plain;
  plain.patients = std::max(1, static_cast<int>(20000 * scale));
  plain.consultations = static_cast<int>(100000 * scale);
  Practice big = plain;
  big.patients *= 4;
  big.consultations *= 4;
  Practice longHistories = plain;
  longHistories.longHistories = true;

  Timings timings[3];
  const Practice* practices[3] = {&plain, &big, &longHistories};
  const char* titles[3] = {"scale", "four times", "long histories"};
  for (int i = 0; i < 3; ++i) {
    std::printf("%s: %d patients, %d consultations%s\n", titles[i], practices[i]->patients, practices[i]->consultations,
                practices[i]->longHistories ? ", long histories" : "");
    if (!Run(*practices[i], timings[i])) return 1;
  }
  std::printf("%-46s %8s %8s\n", "", "4x / 1x", "long / plain");
  for (size_t p = 0; p < timings[0].size(); ++p)
    std::printf("  %-44s %8.2f %8.2f\n", timings[0][p].first.c_str(), timings[1][p].second / timings[0][p].second,
                timings[2][p].second / timings[0][p].second);
  return 0;
}
