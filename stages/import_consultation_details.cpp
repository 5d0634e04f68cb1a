// The details of the consultations: each record of
// "CON SOUS CONSULTATION.txt" carries a piece of text that is appended to
// the AUTRES memo of its consultation's MOTCONSU row, found through the
// consultation map. A SQL server's text is assembled in the line buffer
// (lines ending in CR LF), a Paradox table's with single CRs: stored bases
// rely on both forms.
#include <cstdint>
#include <optional>
#include <string>

#include "database/names.h"
#include "engine/field.h"
#include "engine/table.h"
#include "platform/ansi_text.h"
#include "stages/export_file_names.h"
#include "stages/id_indexed.h"
#include "stages/run_context.h"
#include "stages/stage_steps.h"
#include "stages/stages.h"

namespace stages {

namespace names = database::names;

namespace {

struct DetailRecord {
  std::string code;  // CODETITRE
  std::string text;  // DONNEES
};

DetailRecord ReadDetail(const RunContext& run, const std::vector<std::string>& upperColumns) {
  DetailRecord record;
  const size_t columns = std::min(run.HeaderFields.size(), run.RecordValues.size());
  for (size_t i = 0; i < columns; ++i) {
    const std::string& value = run.RecordValues[i];
    if (value.empty()) continue;
    const std::string& column = upperColumns[i];
    if (column == "CODETITRE") {
      record.code = value;
    } else if (column == "DONNEES") {
      record.text = value;
    }
  }
  return record;
}

class DetailWriter {
 public:
  explicit DetailWriter(RunContext& run) : run_(run) {
    run.QryUpdateMotConsu.SetSql(
        std::vector<std::string>{"UPDATE MOTCONSU SET", "AUTRES=:autres", "WHERE MOTCONSU_ID=:consid"});
    run.Query1.Close();
    run.Query1.SetSql(std::string("SELECT AUTRES FROM MOTCONSU WHERE MOTCONSU_ID=:consid"));
    run.QryT.Close();
    if (!run.IsSqlBase) ReopenTable(run.T, names::kMotconsu, names::kMotconsuId);
  }

  // Appends the text to the row's AUTRES; the refusal's message when the
  // database refuses.
  std::optional<std::string> Append(int64_t motconsuId, const std::string& text) {
    return run_.IsSqlBase ? AppendBySql(motconsuId, text) : AppendInTable(motconsuId, text);
  }

 private:
  std::optional<std::string> AppendBySql(int64_t motconsuId, const std::string& text) {
    LineBuffer& memo = run_.Memo2;
    memo.Clear();
    // The consultations stage writes every row with an empty AUTRES and
    // this stage is its only writer: what the base holds is known here.
    std::string& stored = autres_[motconsuId];
    memo.Load(stored);
    memo.AppendLine(text);
    engine::Query& update = run_.QryUpdateMotConsu;
    update.ParamByName("consid") = engine::Value::Integer(motconsuId);
    update.ParamByName("autres") = engine::Value::Text(memo.Text());
    std::optional<std::string> refusal = TryWrite([&] { update.ExecSql(); });
    if (!refusal) stored = memo.Text();
    return refusal;
  }

  std::optional<std::string> AppendInTable(int64_t motconsuId, const std::string& text) {
    engine::Table& t = run_.T;
    if (!t.FindKey({engine::Value::Integer(motconsuId)})) {
      return platform::Ansi("La consultation ") + std::to_string(motconsuId) +
             platform::Ansi(" est introuvable dans MOTCONSU");
    }
    t.Edit();
    PendingRows pending{&t};
    engine::Field& autres = t.FieldByName(names::kAutres);
    const std::string stored = autres.AsString();
    autres.SetString(stored.empty() ? text : stored + "\r" + text);
    return TryWrite([&] { t.Post(); });
  }

  RunContext& run_;
  IdIndexed<std::string> autres_;
};

}  // namespace

void ImportConsultationDetails(RunContext& run) {
  DetailWriter writer(run);
  exportfiles::ExportFile& file = OpenStageFile(run, export_files::kConsultationDetails);
  const std::vector<std::string> upperColumns = UpperColumnNames(run.HeaderFields);
  int records = 0;
  while (!file.AtEnd()) {
    ++records;
    file.ReadExportRecord(run.RecordValues, run.HeaderFields.size());
    const DetailRecord record = ReadDetail(run, upperColumns);
    if (record.code.empty() || record.text.empty()) {
      --records;
      run.view.RecordSetAside({RecordFate::Skipped,
                               record.code.empty() ? set_aside::kDetailWithoutConsultation : set_aside::kEmptyDetail,
                               record.code,
                               {}});
      continue;
    }
    const std::optional<int64_t> motconsuId = run.Consultations.Find(record.code);
    if (!motconsuId) {
      run.view.AddLogLine(platform::Ansi("La consultation n°") + record.code +
                          platform::Ansi(" n'existe pas. Ses données inscrites dans "
                                         "CON SOUS CONSULTATION.txt ne sont pas importées."));
      --records;
      run.view.RecordSetAside({RecordFate::Skipped, set_aside::kDetailConsultationMissing, record.code, {}});
      continue;
    }
    if (auto refusal = writer.Append(*motconsuId, record.text)) {
      run.view.AddLogLine(*refusal + " on IdItem " + record.code);
      --records;
      run.view.RecordSetAside({RecordFate::Refused, set_aside::kRefusedByBase, record.code, *refusal});
    }
    static const std::string kConsultation = platform::Ansi(" : consultation n°");
    static const std::string kCompleted = platform::Ansi(" complétée");
    run.view.SetStatus(std::to_string(records) + kConsultation + record.code + kCompleted);
    run.view.Yield();
  }
  file.Close();
  run.view.AddLogLine(std::to_string(records) + platform::Ansi(" consultations complétées"));
  if (!run.IsSqlBase) run.T.Close();
}

}  // namespace stages
