// The address book of the source application (referring practitioners and
// other correspondents): one MEDTRAIT row per record of
// "ADR CARNET ADRESSE.txt". A correspondent keeps its source code as its
// identifier, which is how the patients' links find it.
#include <algorithm>
#include <string>
#include <string_view>

#include "database/names.h"
#include "exportfiles/reference_lookup.h"
#include "exportfiles/value_format.h"
#include "platform/ansi_text.h"
#include "stages/export_file_names.h"
#include "stages/run_context.h"
#include "stages/run_rules.h"
#include "stages/stage_steps.h"
#include "stages/stages.h"
#include "stages/whole_number.h"

namespace stages {

namespace names = database::names;

namespace {

// What a plain column becomes in its field.
enum class Transform { Trimmed, Phone };

struct PlainColumn {
  std::string_view column;
  std::string_view field;
  Transform transform;
};

// Every column but the code and the function, in the order of the mapping.
constexpr PlainColumn kPlainColumns[] = {
    {"NOM", names::kNom, Transform::Trimmed},
    {"PRENOM", names::kPrenom, Transform::Trimmed},
    {"VILLE", names::kVille, Transform::Trimmed},
    {"RUE", names::kAdresse, Transform::Trimmed},
    {"CODE POSTAL", names::kCp, Transform::Trimmed},
    {"TELEPHONE PERSONNEL", names::kTel, Transform::Phone},
    {"TELEPHONE PROFESSIONNEL", names::kTelBureau, Transform::Phone},
    {"FAX", names::kFax, Transform::Phone},
    {"ETAT", names::kPays, Transform::Trimmed},
};

// Fills the appended row from the current record. A record that the end of
// the file left short of values lacks its last columns: those are not
// written, as if absent from the file.
void FillCorrespondentRow(RunContext& run) {
  engine::Table& t = run.T;
  const size_t count = std::min(run.HeaderFields.size(), run.RecordValues.size());
  for (size_t i = 0; i < count; ++i) {
    const std::string& column = run.HeaderFields[i];
    const std::string& value = run.RecordValues[i];
    if (column == code_columns::kCorrespondent) {
      t.FieldByName(names::kMedtraitId).SetInteger(WholeNumber(value));
      run.IdValues.UpdateIDValues(names::kMedtrait, WholeNumber(value), false);
    } else if (column == code_columns::kFunction) {
      if (WholeNumber(value) > 0) {
        // The code as the record holds it, not the number it reads as.
        t.FieldByName(names::kSpecialisation)
            .SetString(exportfiles::LookupLabel(run.ExportFolder(), export_files::kFunctions, code_columns::kFunction,
                                                value, kLabelColumn));
      }
    } else {
      for (const PlainColumn& plain : kPlainColumns) {
        if (column != plain.column) continue;
        t.FieldByName(plain.field)
            .SetString(plain.transform == Transform::Phone ? exportfiles::FormatPhone(value)
                                                           : platform::Trim(value));
        break;
      }
    }
  }
}

}  // namespace

void ImportCorrespondents(RunContext& run) {
  run.view.SetStatus(platform::Ansi("Importation des médecins correspondants"));

  engine::Table& t = run.T;
  ReopenTable(t, names::kMedtrait);
  exportfiles::ExportFile& file = OpenStageFile(run, export_files::kCorrespondents);

  int records = 0;
  while (ReadStageRecord(file, run)) {
    ++records;
    t.Append();
    {
      // Any failure ends the run here; the row is not left half-appended.
      PendingRows pending{&t};
      FillCorrespondentRow(run);
      t.Post();
    }
    run.view.SetStatus(platform::Ansi("Correspondant n°") + std::to_string(records) + " " +
                       t.FieldByName(names::kNom).AsString() + " " +
                       t.FieldByName(names::kPrenom).AsString() + platform::Ansi(" importé."));
    run.view.Yield();
  }
  file.Close();

  run.view.AddLogLine(std::to_string(records) + platform::Ansi(" correspondants."));
}

}  // namespace stages
