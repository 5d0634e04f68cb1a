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
#include "stages/appended_texts.h"
#include "stages/export_file_names.h"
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

// The values are taken from the record (moved, not copied): a detail may
// be tens of megabytes.
DetailRecord TakeDetail(RunContext& run, const std::vector<std::string>& upperColumns) {
  DetailRecord record;
  const size_t columns = std::min(run.HeaderFields.size(), run.RecordValues.size());
  for (size_t i = 0; i < columns; ++i) {
    std::string& value = run.RecordValues[i];
    if (value.empty()) continue;
    const std::string& column = upperColumns[i];
    if (column == "CODETITRE") {
      record.code = value;
    } else if (column == "DONNEES") {
      record.text = std::move(value);
    }
  }
  return record;
}

// Appends each detail to its row's AUTRES. The texts are gathered in
// memory and each row is written once when the stage ends, where the base
// is certain to take any text there; elsewhere (a table whose triggers or
// limits may refuse a text) a detail is written at once, its refusal told
// with its record.
class DetailWriter {
 public:
  explicit DetailWriter(RunContext& run)
      : run_(run), texts_(run.IsSqlBase ? AppendedTexts::Joint::kLineBuffer : AppendedTexts::Joint::kCr) {
    run.QryUpdateMotConsu.SetSql(
        std::vector<std::string>{"UPDATE MOTCONSU SET", "AUTRES=:autres", "WHERE MOTCONSU_ID=:consid"});
    run.Query1.Close();
    run.Query1.SetSql(std::string("SELECT AUTRES FROM MOTCONSU WHERE MOTCONSU_ID=:consid"));
    run.QryT.Close();
    if (!run.IsSqlBase) ReopenTable(run.T, names::kMotconsu, names::kMotconsuId);
    gathers_ = run.DB1.connection().AcceptsAnyText(names::kMotconsu, names::kAutres);
  }

  // Appends the text to the row's AUTRES; the refusal's message when the
  // database refuses it.
  std::optional<std::string> Append(int64_t motconsuId, const std::string& text) {
    if (!texts_.Known(motconsuId)) {
      if (auto missing = Start(motconsuId)) return missing;
    }
    if (!gathers_ || text.find('\0') != std::string::npos) return WriteAtOnce(motconsuId, text);
    texts_.Append(motconsuId, text);
    return std::nullopt;
  }

  // Writes every row whose text grew since it was written. A refusal (the
  // base certain to take the text refused it after all) is told once for
  // each detail the row gathered: refused(row, message).
  template <typename Refused>
  void WriteGathered(Refused&& refused) {
    texts_.TakeEachChanged([&](int64_t motconsuId, std::string& autres, uint32_t pieces) {
      if (auto refusal = Write(motconsuId, std::move(autres))) {
        for (uint32_t i = 0; i < pieces; ++i) refused(motconsuId, *refusal);
      }
    });
  }

 private:
  // Starts the row's text from what the base holds: on a SQL server the
  // consultations stage wrote it empty and this stage is its only writer.
  // The refusal's message when the table has no such row.
  std::optional<std::string> Start(int64_t motconsuId) {
    if (run_.IsSqlBase) {
      texts_.Start(motconsuId, "");
      return std::nullopt;
    }
    engine::Table& t = run_.T;
    if (!t.FindKey({engine::Value::Integer(motconsuId)})) {
      return platform::Ansi("La consultation ") + std::to_string(motconsuId) +
             platform::Ansi(" est introuvable dans MOTCONSU");
    }
    texts_.Start(motconsuId, t.FieldByName(names::kAutres).AsString());
    return std::nullopt;
  }

  std::optional<std::string> WriteAtOnce(int64_t motconsuId, const std::string& text) {
    std::optional<std::string> refusal = Write(motconsuId, texts_.With(motconsuId, text));
    if (!refusal) {
      texts_.Append(motconsuId, text);
      texts_.Written(motconsuId);
    }
    return refusal;
  }

  std::optional<std::string> Write(int64_t motconsuId, std::string autres) {
    if (run_.IsSqlBase) {
      engine::Query& update = run_.QryUpdateMotConsu;
      update.ParamByName("consid") = engine::Value::Integer(motconsuId);
      update.ParamByName("autres") = engine::Value::Text(std::move(autres));
      std::optional<std::string> refusal = TryWrite([&] { update.ExecSql(); });
      update.ParamByName("autres") = engine::Value();  // a large text is not kept until the next row
      return refusal;
    }
    engine::Table& t = run_.T;
    if (!t.FindKey({engine::Value::Integer(motconsuId)})) {
      return platform::Ansi("La consultation ") + std::to_string(motconsuId) +
             platform::Ansi(" est introuvable dans MOTCONSU");
    }
    t.Edit();
    PendingRows pending{&t};
    t.FieldByName(names::kAutres).SetValue(engine::Value::Text(std::move(autres)));
    return TryWrite([&] { t.Post(); });
  }

  RunContext& run_;
  bool gathers_ = false;
  AppendedTexts texts_;
};

}  // namespace

void ImportConsultationDetails(RunContext& run) {
  DetailWriter writer(run);
  exportfiles::ExportFile& file = OpenStageFile(run, export_files::kConsultationDetails);
  const std::vector<std::string> upperColumns = UpperColumnNames(run.HeaderFields);
  int records = 0;
  // A run ended part-way leaves the details read so far written.
  WrittenOnUnwind flush([&] { writer.WriteGathered([](int64_t, const std::string&) {}); });
  while (!file.AtEnd()) {
    ++records;
    file.ReadExportRecord(run.RecordValues, run.HeaderFields.size());
    const DetailRecord record = TakeDetail(run, upperColumns);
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
  flush.Dismiss();
  writer.WriteGathered([&](int64_t motconsuId, const std::string& refusal) {
    const std::string code = run.Consultations.CodeOf(motconsuId);
    run.view.AddLogLine(refusal + " on IdItem " + code);
    --records;
    run.view.RecordSetAside({RecordFate::Refused, set_aside::kRefusedByBase, code, refusal});
  });
  file.Close();
  run.view.AddLogLine(std::to_string(records) + platform::Ansi(" consultations complétées"));
  if (!run.IsSqlBase) run.T.Close();
}

}  // namespace stages
