// The prescriptions: one row of the base's prescription table per patient
// and consultation day, holding the items of every prescription of that
// day. "ORD PRESCRIPTION.txt" gives the items, one per record; the links
// file gives each prescription's consultation and patient; the consultation
// map gives the consultation's MOTCONSU row, whose date files the items. The
// first item of a day creates its row, every further one appends its lines
// to the row's two memos.
//
// The prescription table is the one EDITOR.INI describes; a base that
// describes none gets no prescriptions, and the run goes on to its end.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "database/names.h"
#include "database/prescription_table.h"
#include "engine/engine_error.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/table.h"
#include "exportfiles/prescription_links.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "stages/export_file_names.h"
#include "stages/run_context.h"
#include "stages/run_rules.h"
#include "stages/stage_steps.h"
#include "stages/stages.h"
#include "stages/whole_number.h"

namespace stages {

namespace names = database::names;

namespace {

constexpr char kSearchByPatientAndDate[] = "PATIENTS_ID;DATE_CONSULTATION";

struct PrescriptionItem {
  int32_t consultationCode = 0;
  int32_t patientCode = 0;
  std::string name;
  std::string remark;
  std::string dosage;  // the POSO value followed by one CR
};

// A row of the table as a SQL base holds it: how many rows share its patient
// and date, and the memos of the row.
struct StoredRow {
  int rows = 0;
  std::string prescription;
  std::string autres;
};

// The day of a consultation as the table's date-and-time field holds it.
engine::Value ConsultationDay(const QDate& date) {
  return engine::Value::DateTime(date, QTime(0, 0));
}

class PrescriptionWriter {
 public:
  PrescriptionWriter(RunContext& run, std::string table) : run_(run), table_(std::move(table)) {}

  // Points the datasets at the table. On a SQL base, reads the rows it
  // already holds (none after the purge of a DATA table): from then on the
  // writer keeps each row's memos itself, as the base holds them, so that
  // no statement is needed to find or read a row again.
  void Open() {
    if (run_.IsSqlBase) {
      run_.QryT.Close();
      run_.QryT.SetRequestLive(false);
      LoadStoredRows();
    } else {
      ReopenTable(run_.T, table_, kSearchByPatientAndDate);
    }
  }

  // Files the item under its consultation's day, as a new row numbered `id`
  // or appended to the row already there. Returns the database's refusal.
  // The item's texts may be taken.
  std::optional<std::string> Write(PrescriptionItem& item, int64_t motconsuId, const QDate& date, int id) {
    return run_.IsSqlBase ? WriteBySql(item, motconsuId, ConsultationDay(date), id)
                          : WriteInTable(item, motconsuId, ConsultationDay(date), id);
  }

 private:
  // A patient and a date-time as its fields give it (the day and the
  // milliseconds into it, as the base compares them), without the time
  // zone's rules, which a conversion to an instant reads each time.
  struct RowKey {
    int64_t patient;
    int64_t julianDay;
    int msecs;
    bool operator==(const RowKey&) const = default;
  };
  struct RowKeyHash {
    size_t operator()(const RowKey& key) const {
      return std::hash<int64_t>()((key.patient * 1000003 + key.julianDay) * 1000003 + key.msecs);
    }
  };

  static RowKey KeyOf(int64_t patientCode, const engine::Value& day) {
    const QDateTime dateTime = day.dateTime();
    return {patientCode, dateTime.date().toJulianDay(), dateTime.time().msecsSinceStartOfDay()};
  }

  void LoadStoredRows() {
    engine::Query& query = run_.Query1;
    query.Close();
    query.SetSql("SELECT * from " + table_);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      const engine::Value date =
          engine::Value::DateTime(query.FieldByName(names::kDateConsultation).AsDateTime());
      // A null never equals a statement's parameter.
      if (date.IsNull() || query.FieldByName(names::kPatientsId).IsNull()) continue;
      StoredRow& row = storedRows_[KeyOf(query.FieldByName(names::kPatientsId).AsInteger(), date)];
      ++row.rows;
      row.prescription = query.FieldByName(names::kPrescription).AsString();
      row.autres = query.FieldByName(names::kAutres).AsString();
    }
    query.Close();
  }

  // The stored prescription lines followed by the item's name and dosage.
  std::string PrescriptionLines(const std::string& stored, const PrescriptionItem& item) {
    LineBuffer& memo = run_.Memo2;
    memo.Clear();
    memo.Load(stored);
    memo.AppendLine(item.name);
    memo.AppendLine(item.dosage);
    return memo.TakeText();
  }

  std::string RemarkLines(const std::string& stored, const std::string& remark) {
    LineBuffer& memo = run_.Memo2;
    memo.Clear();
    memo.Load(stored);
    memo.AppendLine(remark);
    return memo.TakeText();
  }

  std::optional<std::string> WriteBySql(PrescriptionItem& item, int64_t motconsuId, const engine::Value& day, int id) {
    const RowKey key = KeyOf(item.patientCode, day);
    const auto found = storedRows_.find(key);
    const bool existing = found != storedRows_.end() && found->second.rows == 1;
    engine::Query& write = run_.QryT;
    StoredRow row;
    if (existing) {
      row = found->second;
      row.prescription = PrescriptionLines(row.prescription, item);
      row.autres = RemarkLines(row.autres, item.remark);
      write.SetSql({"UPDATE " + table_ + " SET ",
                    "PRESCRIPTION=:prescription, AUTRES=:autres, MOTCONSU_ID=:motconsuID",
                    "WHERE PATIENTS_ID=:patientsID AND DATE_CONSULTATION=:dateConsultation"});
    } else {
      row.rows = found != storedRows_.end() ? found->second.rows + 1 : 1;
      row.prescription = PrescriptionLines("", item);
      row.autres = std::move(item.remark);
      write.SetSql({"INSERT INTO " + table_ + "( " + table_ +
                        "_ID, PATIENTS_ID, DATE_CONSULTATION, MOTCONSU_ID, PRESCRIPTION, AUTRES)",
                    "VALUES ( :dataID, :patientsID, :dateConsultation, :motconsuID, "
                    ":prescription, :autres)"});
      write.ParamByName("dataID") = engine::Value::Integer(id);
    }
    write.ParamByName("prescription") = engine::Value::Text(row.prescription);
    write.ParamByName("autres") = engine::Value::Text(row.autres);
    write.ParamByName("motconsuID") = engine::Value::Integer(motconsuId);
    write.ParamByName("patientsID") = engine::Value::Integer(item.patientCode);
    write.ParamByName("dateConsultation") = day;
    std::optional<std::string> refusal = TryWrite([&] { write.ExecSql(); });
    // Large texts are not kept in the parameters until the next item.
    write.ParamByName("prescription") = engine::Value();
    write.ParamByName("autres") = engine::Value();
    if (!refusal) storedRows_[key] = std::move(row);
    return refusal;
  }

  std::optional<std::string> WriteInTable(PrescriptionItem& item, int64_t motconsuId, const engine::Value& day,
                                          int id) {
    engine::Table& t = run_.T;
    PendingRows pending{&t};
    if (t.FindKey({engine::Value::Integer(item.patientCode), day})) {
      t.Edit();
    } else {
      t.Append();
      t.FieldAt(0).SetInteger(id);
      t.FieldByName(names::kPatientsIdMixedCase).SetInteger(item.patientCode);
      t.FieldByName(names::kDateConsultationMixedCase).SetValue(day);
    }
    engine::Field& prescription = t.FieldByName(names::kPrescription);
    prescription.SetValue(engine::Value::Text(PrescriptionLines(prescription.AsString(), item)));
    engine::Field& autres = t.FieldByName(names::kAutres);
    autres.SetValue(engine::Value::Text(RemarkLines(autres.AsString(), item.remark)));
    // Its texts are in the fields now.
    for (std::string* text : {&item.name, &item.remark, &item.dosage}) std::string().swap(*text);
    t.FieldByName(names::kMotconsuId).SetInteger(motconsuId);
    std::optional<std::string> refusal = TryWrite([&] { t.Post(); });
    if (refusal) t.Cancel();
    return refusal;
  }

  RunContext& run_;
  const std::string table_;
  std::unordered_map<RowKey, StoredRow, RowKeyHash> storedRows_;
};

class PrescriptionReader {
 public:
  explicit PrescriptionReader(RunContext& run) : run_(run) {}

  // The column pass over the current record. It stops at a code below 0:
  // the links file does not link the prescription.
  PrescriptionItem Read() {
    PrescriptionItem item;
    const size_t columns = std::min(run_.HeaderFields.size(), run_.RecordValues.size());
    for (size_t i = 0; i < columns && item.consultationCode >= 0 && item.patientCode >= 0; ++i) {
      // The texts are taken from the record (moved, not copied): a value
      // may be tens of megabytes.
      std::string& value = run_.RecordValues[i];
      if (value.empty()) continue;
      const std::string& column = run_.HeaderFields[i];
      if (column == code_columns::kPrescription) {
        static const std::string kPrescription = platform::Ansi("Ordonnance n°");
        run_.view.SetStatus(kPrescription + value);
        Link(WholeNumber(value), item);
      } else if (column == "NOM") {
        item.name = std::move(value);
      } else if (column == "REMARQUE") {
        item.remark = std::move(value);
      } else if (column == "POSO") {
        item.dosage = std::move(value);
        item.dosage += '\r';
      }
    }
    return item;
  }

 private:
  void Link(int32_t number, PrescriptionItem& item) {
    const exportfiles::PrescriptionLink link = Links().Find(number);
    item.consultationCode = link.consultationCode;
    item.patientCode = link.patientCode;
    if (link.kind == exportfiles::PrescriptionLink::Kind::RecordWithoutCodes &&
        reportedWithoutCodes_.insert(number).second) {
      run_.view.AddLogLine(
          platform::Ansi("L'ordonnance n°") + std::to_string(number) +
          platform::Ansi(" n'a pas de code patient ou de code consultation dans ") +
          export_files::kPrescriptionLinks + platform::Ansi(" : elle n'est pas importée."));
    }
  }

  // Read on the first prescription number met, once for the whole stage.
  const exportfiles::PrescriptionLinks& Links() {
    if (!links_) {
      links_.emplace(
          platform::AddBackslash(run_.ExportFolder()) + export_files::kPrescriptionLinks,
          [this] { run_.view.Yield(); });
    }
    return *links_;
  }

  RunContext& run_;
  std::optional<exportfiles::PrescriptionLinks> links_;
  std::unordered_set<int32_t> reportedWithoutCodes_;
};

// The date of the consultation's MOTCONSU row. The consultations stage
// keeps the rows it wrote; any other row is read from the base.
QDate ConsultationDate(RunContext& run, int64_t motconsuId) {
  if (const std::optional<QDate> date = run.ConsultationRowsWritten.DateOf(motconsuId)) {
    return *date;
  }
  engine::Query& qq = run.QQ;
  qq.Close();
  qq.ParamByName("ConsID") = engine::Value::Integer(motconsuId);
  qq.Open();
  const bool found = !qq.IsEmpty();
  const QDate date = qq.FieldByName(names::kDateConsultation).AsDateTime().date();
  qq.Close();
  if (!found || !date.isValid()) {
    throw engine::EngineError(platform::Ansi("La consultation n°") + std::to_string(motconsuId) +
                              platform::Ansi(" est introuvable dans MOTCONSU ou n'a pas de date."));
  }
  return date;
}

}  // namespace

void ImportPrescriptions(RunContext& run) {
  const std::string table = database::RechercherTablePrescription(run.BaseFolder());
  if (table == database::kNoPrescriptionTable) {
    run.view.AddLogLine(platform::Ansi(
        "Aucune table de prescriptions n'est décrite dans EDITOR.INI : les prescriptions ne "
        "sont pas importées."));
    return;
  }
  PrescriptionWriter writer(run, table);
  writer.Open();
  exportfiles::ExportFile& file = OpenStageFile(run, export_files::kPrescriptions);
  PrescriptionReader reader(run);
  int records = 0;
  while (!file.AtEnd()) {
    ++records;
    file.ReadExportRecord(run.RecordValues, run.HeaderFields.size());
    PrescriptionItem item = reader.Read();
    const std::optional<int64_t> motconsuId =
        item.consultationCode < 1
            ? std::nullopt
            : run.Consultations.Find(int64_t{item.consultationCode});
    if (!motconsuId) {
      // No link, or a consultation that was not imported: nothing to file.
      --records;
      run.view.RecordSetAside(
          {RecordFate::Skipped,
           item.consultationCode < 1 ? set_aside::kPrescriptionUnlinked : set_aside::kPrescriptionConsultationMissing,
           item.consultationCode < 1 ? std::string() : std::to_string(item.consultationCode),
           {}});
    } else if (const std::optional<std::string> refusal =
                   writer.Write(item, *motconsuId, ConsultationDate(run, *motconsuId), records)) {
      run.view.AddLogLine(*refusal + " on IdItem " + std::to_string(item.consultationCode));
      --records;
      run.view.RecordSetAside(
          {RecordFate::Refused, set_aside::kRefusedByBase, std::to_string(item.consultationCode), *refusal});
    }
    run.view.Yield();
  }
  file.Close();
  run.IdValues.UpdateIDValues(table, records, false);
  run.view.AddLogLine(std::to_string(records) + platform::Ansi(" prescriptions importées."));
}

}  // namespace stages
