// The consultations: one MOTCONSU row per patient and day. A record of
// "CON CONSULTATION.txt" whose patient already has a row of that date is
// merged into it (its text appended to the motif, its owner replacing the
// row's). Every consultation written or merged enters the consultation map,
// through which the details and the prescriptions find their row.
//
// With the Debug box ticked, each date is shown before and after its
// conversion, and the user may leave the debug mode.
#include <cstdint>
#include <optional>
#include <string>

#include "database/names.h"
#include "engine/engine_error.h"
#include "engine/field.h"
#include "engine/table.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "stages/export_file_names.h"
#include "stages/id_indexed.h"
#include "stages/run_context.h"
#include "stages/run_rules.h"
#include "stages/stage_steps.h"
#include "stages/stages.h"
#include "stages/whole_number.h"

namespace stages {

namespace names = database::names;

namespace {

// The owner code as the SQL statements take it: as text, the server
// converting it for its integer column. An empty one goes as no value: SQL
// Server would read an empty text as 0 and PostgreSQL refuse it, while the
// field is emptied, as a Paradox row's is by the same code.
engine::Value OwnerParam(const std::string& owner) {
  return owner.empty() ? engine::Value() : engine::Value::Text(owner);
}

struct ConsultationRecord {
  int32_t patientNumber = 0;
  std::string code;   // CODETITRE
  std::string owner;  // CODE MEDECIN
  std::string text;   // DONNEES
  std::string dateText;
  // The duplicate test, run when the DATE column is met: the date read, the
  // patient number known at that point, and the row of that patient and date.
  std::optional<QDate> date;
  int32_t testedPatientNumber = 0;
  std::optional<int64_t> existingRow;
};

std::string MergeMotif(const std::string& motif, const std::string& text) {
  if (text.empty()) return motif;
  if (motif.empty()) return text;
  return motif + "\r" + text;
}

class ConsultationWriter {
 public:
  explicit ConsultationWriter(RunContext& run) : run_(run), columns_(UpperColumnNames(run.HeaderFields)) {}

  ConsultationRecord Read() {
    ConsultationRecord record;
    const size_t columns = std::min(run_.HeaderFields.size(), run_.RecordValues.size());
    for (size_t i = 0; i < columns; ++i) {
      const std::string& value = run_.RecordValues[i];
      if (value.empty()) continue;
      const std::string& column = columns_[i];
      if (column == code_columns::kPatient) {
        record.patientNumber = WholeNumber(value);
      } else if (column == "CODETITRE") {
        record.code = value;
      } else if (column == "CODE MEDECIN") {
        record.owner = value;
      } else if (column == "DONNEES") {
        record.text = value;
      } else if (column == "DATE") {
        record.dateText = DateText(value);
        RunDuplicateTest(record);
      }
    }
    return record;
  }

  // Writes a new row numbered `id`; false when the database refused it.
  bool WriteNew(const ConsultationRecord& record, int id) {
    const std::string motif = MergeMotif("", record.text);
    if (!Written(record, run_.IsSqlBase ? InsertRow(record, id, motif)
                                        : AppendRow(record, id, motif))) {
      return false;
    }
    run_.Consultations.Add(record.code, id);
    run_.ConsultationRowsWritten.Add(id, record.patientNumber, *record.date);
    motifs_[id] = motif;
    return true;
  }

  // The base's message of the last row it refused.
  const std::string& LastRefusal() const { return lastRefusal_; }

  void Merge(const ConsultationRecord& record) {
    if (run_.IsSqlBase) {
      MergeBySql(record);
    } else {
      MergeInTable(record);
    }
  }

 private:
  void RunDuplicateTest(ConsultationRecord& record) {
    View& view = run_.view;
    if (view.DebugChecked()) {
      view.ShowMessage(MessageKind::Plain, "Conversion de la date : " + record.dateText, ButtonOk);
    }
    const QDate date = platform::TextToDate(ConsultationDateText(record.dateText, run_.IsSqlBase));
    if (view.DebugChecked()) {
      view.ShowMessage(MessageKind::Plain,
                       "La conversion de la date : " + record.dateText +
                           " donne : " + platform::DateToText(date),
                       ButtonOk);
      if (view.ShowMessage(MessageKind::Confirmation, "Souhaitez-vous quitter le mode debug ?",
                           ButtonYes | ButtonNo) == MessageAnswer::Yes) {
        view.UncheckDebug();
      }
    }
    record.date = date;
    record.testedPatientNumber = record.patientNumber;
    record.existingRow = run_.ConsultationRowsWritten.Find(record.patientNumber, date);
  }

  std::optional<std::string> InsertRow(const ConsultationRecord& record, int id,
                                       const std::string& motif) {
    engine::Query& insert = run_.QryInsertMotConsu;
    insert.ParamByName("id") = engine::Value::Integer(id);
    insert.ParamByName("patientsID") = engine::Value::Integer(record.patientNumber);
    insert.ParamByName("dateConsultation") = engine::Value::Date(*record.date);
    insert.ParamByName("medecinsID") = OwnerParam(record.owner);
    insert.ParamByName("motif") = engine::Value::Text(motif);
    return TryWrite([&] { insert.ExecSql(); });
  }

  std::optional<std::string> AppendRow(const ConsultationRecord& record, int id,
                                       const std::string& motif) {
    engine::Table& t = run_.T;
    t.Append();
    PendingRows pending{&t};
    t.FieldByName(names::kMotconsuId).SetInteger(id);
    t.FieldByName(names::kPatientsId).SetInteger(record.patientNumber);
    t.FieldByName(names::kDateConsultation).SetString(record.dateText);
    t.FieldByName(names::kMedecinsId).SetInteger(WholeNumber(record.owner));
    t.FieldByName(names::kMotifDeConsultation).SetString(motif);
    return TryWrite([&] { t.Post(); });
  }

  // The row the duplicate test found: update the one the map names for the
  // code (its first entry), with the found row's motif.
  void MergeBySql(const ConsultationRecord& record) {
    const int64_t foundId = *record.existingRow;
    run_.Consultations.Add(record.code, foundId);
    const std::string motif = MergeMotif(motifs_[foundId], record.text);
    const int64_t updatedId = *run_.Consultations.Find(record.code);
    engine::Query& update = run_.QryUpdateMotConsu;
    update.ParamByName("motconsu_id") = engine::Value::Integer(updatedId);
    update.ParamByName("medecinsID") = OwnerParam(record.owner);
    update.ParamByName("motif") = engine::Value::Text(motif);
    if (Written(record, TryWrite([&] { update.ExecSql(); }))) motifs_[updatedId] = motif;
  }

  void MergeInTable(const ConsultationRecord& record) {
    engine::Table& t = run_.T;
    if (!t.FindKey({engine::Value::Integer(record.testedPatientNumber),
                    engine::Value::Date(*record.date)})) {
      throw engine::EngineError(platform::Ansi("La consultation du ") + record.dateText +
                                platform::Ansi(" du patient n°") +
                                std::to_string(record.testedPatientNumber) +
                                platform::Ansi(" est introuvable dans MOTCONSU."));
    }
    t.Edit();
    PendingRows pending{&t};
    const std::string motif = t.FieldByName(names::kMotifDeConsultation).AsString();
    t.FieldByName(names::kMedecinsId).SetString(record.owner);
    run_.Consultations.Add(record.code, t.FieldByName(names::kMotconsuId).AsInteger());
    t.FieldByName(names::kMotifDeConsultation).SetString(MergeMotif(motif, record.text));
    Written(record, TryWrite([&] { t.Post(); }));
  }

  // Logs a refusal with the consultation's code; true when there was none.
  bool Written(const ConsultationRecord& record, const std::optional<std::string>& refusal) {
    if (!refusal) return true;
    lastRefusal_ = *refusal;
    run_.view.AddLogLine(*refusal + " on IdItem " + record.code);
    return false;
  }

  RunContext& run_;
  std::string lastRefusal_;
  const std::vector<std::string> columns_;  // the file's, in upper case
  // On a SQL server: the motif of each row as the base holds it.
  IdIndexed<std::string> motifs_;
};

}  // namespace

void ImportConsultations(RunContext& run) {
  run.QryT.Close();
  run.QryA.Close();
  if (!run.IsSqlBase) ReopenTable(run.T, names::kMotconsu, "PATIENTS_ID;DATE_CONSULTATION");
  exportfiles::ExportFile& file = OpenStageFile(run, export_files::kConsultations);
  ConsultationWriter writer(run);
  int records = 0;
  while (ReadStageRecord(file, run)) {
    ++records;
    const ConsultationRecord record = writer.Read();
    if (!record.date) {
      // Without a date there is no day to file the consultation under.
      --records;
      run.view.AddLogLine(platform::Ansi("La consultation n°") + record.code +
                          platform::Ansi(" n'a pas de date : elle n'est pas importée."));
      run.view.RecordSetAside({RecordFate::Skipped, set_aside::kConsultationWithoutDate, record.code, {}});
      continue;
    }
    if (!record.existingRow) {
      if (!writer.WriteNew(record, records)) {
        --records;
        run.view.RecordSetAside({RecordFate::Refused, set_aside::kRefusedByBase, record.code, writer.LastRefusal()});
      }
    } else {
      --records;
      run.view.RecordSetAside({RecordFate::Merged, set_aside::kSameDayConsultation, record.code, {}});
      writer.Merge(record);
    }
    static const std::string kForPatient = platform::Ansi(" pour le patient n° ");
    run.view.SetStatus("Consultation du " + record.dateText + kForPatient + std::to_string(record.patientNumber));
    run.view.Yield();
  }
  run.IdValues.UpdateIDValues(names::kMotconsu, records, false);
  file.Close();
  run.view.AddLogLine(std::to_string(records) + " consultations");
  if (!run.IsSqlBase) run.T.Close();
}

}  // namespace stages
