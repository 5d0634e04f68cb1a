// The patients' antecedents: each record of "ANT ANTECEDENT PATIENT.txt"
// names a patient and an antecedent code, whose label is appended as a line
// of AUTRES in the patient's ANTECED row (lines separated by one CR).
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "database/names.h"
#include "engine/field.h"
#include "engine/table.h"
#include "exportfiles/record_values.h"
#include "exportfiles/reference_lookup.h"
#include "platform/ansi_text.h"
#include "stages/appended_texts.h"
#include "stages/export_file_names.h"
#include "stages/run_context.h"
#include "stages/run_rules.h"
#include "stages/stage_steps.h"
#include "stages/stages.h"
#include "stages/whole_number.h"

namespace stages {

namespace names = database::names;

namespace {

struct AntecedentRecord {
  int32_t patientCode = 0;
  std::string label;
};

// The patient and the label of the current record: only the second and the
// third column are read, by position, and told apart by their names.
AntecedentRecord ReadAntecedent(RunContext& run) {
  AntecedentRecord record;
  for (size_t position : kAntecedentPositions) {
    const std::string& value = exportfiles::ValueAt(run.RecordValues, position);
    if (value.empty()) continue;
    const std::string& column = exportfiles::ValueAt(run.HeaderFields, position);
    if (column == code_columns::kPatient) {
      record.patientCode = WholeNumber(value);
    } else if (column == code_columns::kAntecedent) {
      record.label = exportfiles::LookupLabel(run.ExportFolder(), export_files::kAntecedentCodes,
                                              code_columns::kAntecedent, value, kLabelColumn);
    }
  }
  return record;
}

std::string NotImportedEntry(int32_t patientCode, const std::string& reason) {
  return platform::Ansi("Les antécédents du patient n°") + std::to_string(patientCode) +
         platform::Ansi(" n'ont pas pu être importés") + "\rErreur : " + reason;
}

// Where the ANTECED rows are read and written. The texts are the ones a SQL
// server runs; a Paradox base finds the row by a keyed seek on PATIENTS_ID
// instead of a scan per record. The labels are gathered in memory and each
// row is written once when the stage ends, where the base is certain to
// take any text in AUTRES; elsewhere each label is written at once.
class AntecedentRows {
 public:
  explicit AntecedentRows(RunContext& run) : run_(run), texts_(AppendedTexts::Joint::kCr) {
    run.QryA.Close();
    run.QryA.SetRequestLive(false);
    run.QryA.SetSql(std::vector<std::string>{"SELECT AUTRES FROM ANTECED",
                                             "WHERE PATIENTS_ID = :patients_id"});
    run.QryT.Close();
    run.QryT.SetRequestLive(false);
    run.QryT.SetSql(std::vector<std::string>{"UPDATE ANTECED SET AUTRES = :autres",
                                             "WHERE PATIENTS_ID = :patients_id"});
    if (!run.IsSqlBase) {
      ReopenTable(run.T, names::kAnteced, names::kPatientsId);
    } else {
      ReadAllRows();
    }
    gathers_ = run.DB1.connection().AcceptsAnyText(names::kAnteced, names::kAutres);
  }

  // Whether the patient has an ANTECED row.
  bool Exists(int32_t patientCode) {
    if (texts_.Known(patientCode)) return true;
    std::optional<std::string> stored = Stored(patientCode);
    if (!stored) return false;
    texts_.Start(patientCode, std::move(*stored));
    return true;
  }

  // Appends the label to the AUTRES of a patient that Exists; the
  // refusal's message when the database refuses it.
  std::optional<std::string> Append(int32_t patientCode, const std::string& label) {
    if (gathers_ && label.find('\0') == std::string::npos) {
      texts_.Append(patientCode, label);
      return std::nullopt;
    }
    std::optional<std::string> refusal = Write(patientCode, texts_.With(patientCode, label));
    if (!refusal) {
      texts_.Append(patientCode, label);
      texts_.Written(patientCode);
    }
    return refusal;
  }

  // Writes every row whose text grew since it was written; calls
  // refused(patient code, message) once for each label of a row the base,
  // certain to take it, refused after all.
  template <typename Refused>
  void WriteGathered(Refused&& refused) {
    texts_.TakeEachChanged([&](int64_t patientCode, const std::string& autres, uint32_t labels) {
      const auto patient = static_cast<int32_t>(patientCode);
      if (auto refusal = Write(patient, autres)) {
        for (uint32_t i = 0; i < labels; ++i) refused(patient, *refusal);
      }
    });
  }

 private:
  // The patient's AUTRES as the base holds it, or nothing when it has no
  // ANTECED row.
  std::optional<std::string> Stored(int32_t patientCode) {
    if (!run_.IsSqlBase) {
      if (!run_.T.FindKey({engine::Value::Integer(patientCode)})) return std::nullopt;
      return run_.T.FieldByName(names::kAutres).AsString();
    }
    const auto known = known_.find(patientCode);
    if (known == known_.end()) return std::nullopt;
    return std::move(known->second);
  }

  std::optional<std::string> Write(int32_t patientCode, const std::string& autres) {
    if (!run_.IsSqlBase) {
      engine::Table& t = run_.T;
      if (!t.FindKey({engine::Value::Integer(patientCode)})) return std::nullopt;  // as an update of no row
      t.Edit();
      PendingRows pending{&t};
      t.FieldByName(names::kAutres).SetString(autres);
      return TryWrite([&] { t.Post(); });
    }
    engine::Query& write = run_.QryT;
    write.ParamByName("autres") = engine::Value::Text(autres);
    write.ParamByName("patients_id") = engine::Value::Integer(patientCode);
    return TryWrite([&] { write.ExecSql(); });
  }

  // On a SQL server, one statement reads every row rather than one per
  // patient: the AUTRES of the first row of each patient.
  void ReadAllRows() {
    engine::Query& read = run_.Query1;
    read.Close();
    read.SetSql(std::string("SELECT PATIENTS_ID, AUTRES FROM ANTECED"));
    read.Open();
    for (read.First(); !read.Eof(); read.Next()) {
      known_.emplace(static_cast<int32_t>(read.FieldByName(names::kPatientsId).AsInteger()),
                     read.FieldByName(names::kAutres).AsString());
    }
    read.Close();
  }

  RunContext& run_;
  bool gathers_ = false;
  // The AUTRES of each patient met, as written or to be written.
  AppendedTexts texts_;
  // On a SQL server: the AUTRES of each patient, as the base holds it at
  // the start (this stage is its only writer), until the patient is met.
  std::unordered_map<int32_t, std::string> known_;
};

// The patient's code for the account; none for a record without one.
std::string PatientCode(const AntecedentRecord& record) {
  return record.patientCode == 0 ? std::string() : std::to_string(record.patientCode);
}

}  // namespace

void ImportAntecedents(RunContext& run) {
  run.view.SetStatus(platform::Ansi("Importation des antécédents"));
  AntecedentRows rows(run);
  exportfiles::ExportFile& file = OpenStageFile(run, export_files::kPatientAntecedents);
  int records = 0;
  // A run ended part-way leaves the antecedents read so far written.
  WrittenOnUnwind flush([&] { rows.WriteGathered([](int32_t, const std::string&) {}); });
  while (ReadStageRecord(file, run)) {
    ++records;
    const AntecedentRecord record = ReadAntecedent(run);
    if (record.patientCode == 0 || record.label.empty()) {
      --records;
      run.view.RecordSetAside({RecordFate::Skipped, set_aside::kEmptyAntecedent, PatientCode(record), {}});
      continue;
    }
    if (!rows.Exists(record.patientCode)) {
      // Nothing to append to: the patient was not imported.
      run.view.AddLogLine(NotImportedEntry(
          record.patientCode, platform::Ansi("aucun patient importé ne porte ce numéro")));
      --records;
      run.view.RecordSetAside({RecordFate::Skipped, set_aside::kAntecedentPatientMissing, PatientCode(record), {}});
      continue;
    }
    if (auto refusal = rows.Append(record.patientCode, record.label)) {
      run.view.AddLogLine(NotImportedEntry(record.patientCode, *refusal));
      // Still counted by the stage.
      run.view.RecordSetAside({RecordFate::Refused, set_aside::kRefusedByBase, PatientCode(record), *refusal});
    }
    static const std::string kOfPatient = platform::Ansi(" : antécédents du patient n°");
    static const std::string kImported = platform::Ansi("  importés");
    run.view.SetStatus(std::to_string(records) + kOfPatient + std::to_string(record.patientCode) + kImported);
    run.view.Yield();
  }
  flush.Dismiss();
  rows.WriteGathered([&](int32_t patientCode, const std::string& refusal) {
    run.view.AddLogLine(NotImportedEntry(patientCode, refusal));
    // Still counted by the stage.
    run.view.RecordSetAside({RecordFate::Refused, set_aside::kRefusedByBase, std::to_string(patientCode), refusal});
  });
  file.Close();
  run.view.AddLogLine(std::to_string(records) + platform::Ansi(" antécédents importés"));
}

}  // namespace stages
