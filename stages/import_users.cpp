// The users of the source application (practitioners and staff): one
// MEDECINS row per record of "GLB MEDECIN.txt". A user keeps its source code
// as its identifier, so that later stages can name it by that code.
#include <array>
#include <string>
#include <string_view>

#include "database/names.h"
#include "exportfiles/record_values.h"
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

// The label of each speciality code from 1 to 35, in UTF-8 here and
// converted when written.
constexpr std::array<std::string_view, 35> kSpecialityLabels = {
    "Médecin Généraliste", "Pédiatre", "Anesthésiste", "Echographiste", "Sage Femme",
    "Infirmière", "Secrétaire", "Gynéco-Obstétricien", "Pneumologue", "Cardiologue",
    "Urologue", "Allergologue", "Anatomo-pathologiste", "Angéiologue", "Biologiste",
    "Cancérologue", "Chirurgien", "Orthopédiste", "Dermatologue", "Endocrinologue",
    "Gastro-entérologue",
    "Gériatre\"",  // the double quote belongs to the label the base has always held
    "Gynécologue médical", "Néphrologue", "Neurochirurgien", "Neuro-psychiatre",
    "Neurologue", "Ophtalmologue", "ORL", "Psychiatre", "Radiologue", "Radiothérapeute",
    "Réanimateur", "Rhumatologue", "Stomatologue"};

void SetConstantFields(engine::Table& t) {
  t.FieldByName(names::kSystemFlags).SetString("*US PA RE CO CM SR AN");
  t.FieldByName(names::kForcerModele).SetBoolean(false);
  t.FieldByName(names::kAccessToSv).SetBoolean(false);
  // Through the field's text conversion: read under the run's date settings.
  t.FieldByName(names::kDateEurostart).SetString("01/02/2002");
}

// Fills the appended row from the current record. Only the values of the
// four known columns are read, each through ValueAt: a record short of one
// of them raises the list index error.
void FillUserRow(RunContext& run) {
  engine::Table& t = run.T;
  for (size_t i = 0; i < run.HeaderFields.size(); ++i) {
    const std::string& column = run.HeaderFields[i];
    if (column == code_columns::kUser) {
      const int32_t code = WholeNumber(exportfiles::ValueAt(run.RecordValues, i));
      t.FieldByName(names::kMedecinsId).SetInteger(code);
      t.FieldByName(names::kMedecinsComptableId).SetInteger(code);
      run.IdValues.UpdateIDValues(names::kMedecins, t.FieldByName(names::kMedecinsId).AsInteger(), false);
    } else if (column == kUserName) {
      t.FieldByName(names::kNom).SetString(exportfiles::ValueAt(run.RecordValues, i));
    } else if (column == kUserFirstName) {
      t.FieldByName(names::kPrenom).SetString(exportfiles::ValueAt(run.RecordValues, i));
    } else if (column == code_columns::kSpeciality) {
      const int32_t speciality = WholeNumber(exportfiles::ValueAt(run.RecordValues, i));
      if (speciality >= 1 && speciality <= static_cast<int32_t>(kSpecialityLabels.size())) {
        t.FieldByName(names::kSpecialisation)
            .SetString(platform::Ansi(kSpecialityLabels[speciality - 1]));
      }
    }
  }
}

}  // namespace

void ImportUsers(RunContext& run) {
  run.view.SetStatus(platform::Ansi("Importation des médecins utilisateurs"));
  run.view.Yield();

  engine::Table& t = run.T;
  ReopenTable(t, names::kMedecins);
  exportfiles::ExportFile& file = OpenStageFile(run, export_files::kUsers);

  // One physical line is one record here: nothing is joined.
  int records = 0;
  while (!file.AtEnd()) {
    ++records;
    file.ReadSingleLineRecord(run.RecordValues);
    t.Append();
    // Any failure ends the run here; the row is not left half-appended.
    PendingRows pending{&t};
    SetConstantFields(t);
    FillUserRow(run);
    t.Post();
  }
  file.Close();

  run.view.AddLogLine(std::to_string(records) + platform::Ansi(" médecins utilisateurs."));
}

}  // namespace stages
