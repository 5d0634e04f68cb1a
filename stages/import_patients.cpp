// The patients of the source application: per record of "GLB PATIENT.txt"
// one PATIENTS row (the patient keeps its source code as PATIENTS_ID), its
// links to correspondents (patient_links.h) and one ANTECED row that the
// antecedents stage fills later.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "database/destination_schema.h"
#include "database/names.h"
#include "database/table_restructer.h"
#include "engine/field.h"
#include "engine/table.h"
#include "exportfiles/reference_lookup.h"
#include "exportfiles/value_format.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/settings_file.h"
#include "stages/export_file_names.h"
#include "stages/patient_links.h"
#include "stages/run_context.h"
#include "stages/run_rules.h"
#include "stages/stage_steps.h"
#include "stages/stages.h"
#include "stages/whole_number.h"

namespace stages {

namespace names = database::names;

namespace {

// The label the destination shows for each patient field a base may lack
// (database::OptionalPatientFields()), UTF-8.
std::string OptionalFieldLabel(std::string_view field) {
  static const std::array<std::pair<std::string_view, const char*>, 3> kLabels = {{
      {names::kTelephonePortable, "Téléphone portable"},
      {names::kNomDeJeuneFille, "Nom de jeune fille"},
      {names::kAncienNumeroDeDossier, "Ancien numéro de dossier"},
  }};
  for (const auto& [name, label] : kLabels)
    if (name == field) return label;
  return std::string(field);
}

// Adds the optional fields that PATIENTS lacks, in the order of the schema,
// each with its two entries in the base's Patients.FLD. T is left open on the
// patient table.
void EnsurePatientFields(RunContext& run) {
  engine::Table& t = run.T;
  ReopenTable(t, names::kPatientsMixedCase);
  for (const engine::FieldDef& extra : database::OptionalPatientFields()) {
    if (database::TableHasField(t, extra.name)) continue;
    t.Close();
    {
      database::TTableRestructer restructer;
      engine::Table restructTable;
      restructTable.SetDatabase(&run.DB1);
      database::AddFieldToTable(restructer, restructTable, names::kPatients, extra.name, extra.size);
    }
    platform::SettingsFile labels(platform::AddBackslash(run.BaseFolder()) + "Patients.FLD");
    labels.WriteString("Fields", extra.name, platform::Ansi(OptionalFieldLabel(extra.name)));
    labels.WriteString("Flags", extra.name, "0");
    t.Open();
  }
}

// What is gathered from one record besides the fields set directly.
struct PatientRecord {
  std::string insuredName;           // InsuredName
  std::vector<std::string> otherInformation;  // ScratchList: lines ending in CR
};

// Civility codes (as text) and the TITRE they give.
int CivilityTitle(const std::string& code) {
  static const std::array<std::pair<std::string_view, int>, 6> kTitles = {
      {{"1", 1}, {"2", 0}, {"3", 2}, {"4", 3}, {"5", 3}, {"6", 3}}};
  for (const auto& [value, title] : kTitles)
    if (code == value) return title;
  return -1;
}

// The birth date into NE_LE: the date before the time, converted on a SQL
// server; a date the field refuses leaves NE_LE empty and is logged.
void SetBirthDate(RunContext& run, const std::string& value) {
  engine::Dataset& patient = run.QryT;
  const std::string dateText = DateText(value);
  const std::string stored = run.IsSqlBase ? exportfiles::ConvertDate(dateText) : dateText;
  try {
    patient.FieldByName(names::kNeLe).SetString(stored);
  } catch (const platform::ConversionError&) {
    patient.FieldByName(names::kNeLe).SetNull();
    run.view.AddLogLine(platform::Ansi("La date de naissance (") + dateText + ") de " +
                        patient.FieldByName(names::kNom).AsString() + " " +
                        patient.FieldByName(names::kPrenom).AsString() +
                        platform::Ansi(" n'est pas correcte"));
  }
}

// A line of other information made of a reference code's label, when the
// code is above 0.
void AddLabelLine(RunContext& run, PatientRecord& record, std::string_view heading,
                  std::string_view referenceFile, std::string_view codeColumn,
                  const std::string& value) {
  if (WholeNumber(value) <= 0) return;
  record.otherInformation.push_back(
      platform::Ansi(heading) +
      exportfiles::LookupLabel(run.ExportFolder(), referenceFile, codeColumn, value, kLabelColumn) + "\r");
}

// Columns whose value goes unchanged into a PATIENTS field.
struct PlainColumn {
  std::string_view column;
  std::string_view field;
};
constexpr PlainColumn kPlainColumns[] = {
    {"NOM", names::kNom},
    {"PRENOM", names::kPrenom},
    {"VILLE", names::kVille},
    {"NOM DE NAISSANCE", names::kNomDeJeuneFille},
    {"ADRESSE", names::kAdresse},
    {"CODE POSTAL", names::kCp},
    {"NUMERO DOSSIER", names::kAncienNumeroDeDossier},
};

// Columns whose value is a phone number.
constexpr PlainColumn kPhoneColumns[] = {
    {"TEL DOMICILE", names::kTelephone},
    {"TEL BUREAU", names::kTelephoneBureau},
    {"TEL AUTRE", names::kTelephonePortable},
    {"FAX", names::kFax},
};

// Applies one non-empty value by its column's name, compared exactly.
void ApplyColumn(RunContext& run, PatientRecord& record, const std::string& column,
                 const std::string& value) {
  engine::Dataset& patient = run.QryT;
  engine::Dataset& anteced = run.QryA;
  for (const PlainColumn& plain : kPlainColumns) {
    if (column == plain.column) return patient.FieldByName(plain.field).SetString(value);
  }
  for (const PlainColumn& phone : kPhoneColumns) {
    if (column == phone.column)
      return patient.FieldByName(phone.field).SetString(exportfiles::FormatPhone(value));
  }
  namespace files = export_files;
  if (column == code_columns::kPatient) {
    const int32_t code = WholeNumber(value);
    patient.FieldByName(names::kPatientsId).SetInteger(code);
    anteced.FieldByName(names::kPatientsId).SetInteger(code);
  } else if (column == code_columns::kOwner) {
    patient.FieldByName(names::kMedecinsId).SetInteger(WholeNumber(value));
  } else if (column == "DATE NAISSANCE") {
    SetBirthDate(run, value);
  } else if (column == "CODE TYPE CIVILITE") {
    if (const int title = CivilityTitle(value); title >= 0)
      patient.FieldByName(names::kTitre).SetInteger(title);
  } else if (column == "NUMERO SECURITE SOCIAL") {
    patient.FieldByName(names::kNSs).SetString(exportfiles::FormatSocialSecurityNumber(value));
  } else if (column == "CODE TYPE SEXE") {
    if (value == "1") patient.FieldByName(names::kSexe).SetInteger(0);
    if (value == "2") patient.FieldByName(names::kSexe).SetInteger(1);
  } else if (column == "ASSURE NOM") {
    record.insuredName = value;
  } else if (column == "ASSURE PRENOM" || column == "ASSURE DN") {
    record.insuredName += " " + value;
  } else if (column == "COMMENTAIRE SECURITE SOCIALE") {
    record.otherInformation.push_back(platform::Ansi("Commentaire sécurité sociale : ") + value +
                                      "\r");
  } else if (column == "ASS COMMENTAIRE") {
    record.otherInformation.push_back(platform::Ansi("Commentaire assuré : ") + value + "\r");
  } else if (column == code_columns::kSituation) {
    AddLabelLine(run, record, "Situation : ", files::kSituations, code_columns::kSituation, value);
  } else if (column == code_columns::kWayOfLife) {
    AddLabelLine(run, record, "Mode de vie : ", files::kWaysOfLife, code_columns::kWayOfLife, value);
  } else if (column == code_columns::kActivity) {
    AddLabelLine(run, record, "Type activité : ", files::kActivities, code_columns::kActivity, value);
  } else if (column == code_columns::kProfession) {
    if (WholeNumber(value) > 0) {
      anteced.FieldByName(names::kProfessionActuelle)
          .SetString(exportfiles::LookupLabel(run.ExportFolder(), files::kProfessions, code_columns::kProfession, value,
                                              kLabelColumn));
    }
  } else {
    CollectCorrespondentCode(column, value, run.PatientCorrespondents);
  }
}

// N_OMON: the first letter of the name, then PATIENTS_ID on six digits at
// least ("M000042").
std::string FileNumber(const std::string& nom, int64_t patientsId) {
  const std::string digits = std::to_string(patientsId);
  std::string number = nom.substr(0, 1);
  if (digits.size() < 6) number.append(6 - digits.size(), '0');
  return number + digits;
}

// Fills the two appended rows from the current record.
void FillPatientRows(RunContext& run, int records) {
  engine::Dataset& patient = run.QryT;
  run.QryA.FieldByName(names::kAntecedId).SetInteger(records);
  PatientRecord record;
  // A record that the end of the file left short lacks its last values.
  const size_t columns = std::min(run.HeaderFields.size(), run.RecordValues.size());
  for (size_t i = 0; i < columns; ++i) {
    if (run.RecordValues[i].empty()) continue;
    ApplyColumn(run, record, run.HeaderFields[i], run.RecordValues[i]);
  }
  patient.FieldByName(names::kNomDeLAssure).SetString(record.insuredName);
  std::string otherInformation;
  for (const std::string& line : record.otherInformation) otherInformation += line + "\r\n";
  patient.FieldByName(names::kAutresInformations).SetString(otherInformation);
  patient.FieldByName(names::kNOmon)
      .SetString(FileNumber(patient.FieldByName(names::kNom).AsString(),
                            patient.FieldByName(names::kPatientsId).AsInteger()));
}

std::string PatientName(engine::Dataset& patient) {
  return patient.FieldByName(names::kNom).AsString() + " " + patient.FieldByName(names::kPrenom).AsString();
}

void OpenLiveQuery(engine::Query& query) {
  query.Close();
  query.SetRequestLive(true);
  query.Open();
}

}  // namespace

void ImportPatients(RunContext& run) {
  run.view.SetStatus("Importation des patients");
  EnsurePatientFields(run);
  if (run.IsSqlBase) run.T.Close();

  run.QryT.Close();
  run.QryT.SetSql(std::string("SELECT * FROM PATIENTS"));
  OpenLiveQuery(run.QryT);
  OpenLiveQuery(run.QryA);
  OpenLiveQuery(run.QryPMT);
  engine::Dataset& patient = run.QryT;
  engine::Dataset& anteced = run.QryA;

  exportfiles::ExportFile& file = OpenStageFile(run, export_files::kPatients);
  PatientLinkWriter links(run);
  int records = 0;
  int64_t highestPatientId = 0;
  while (ReadStageRecord(file, run)) {
    run.PatientCorrespondents.clear();
    ++records;
    patient.Append();
    anteced.Append();
    PendingRows pending{&patient, &anteced, &run.QryPMT};
    FillPatientRows(run, records);

    if (auto refusal = TryWrite([&] { patient.Post(); })) {
      run.view.AddLogLine(platform::Ansi("Le patient n°") +
                          patient.FieldByName(names::kPatientsId).AsString() + " " +
                          PatientName(patient) + platform::Ansi(" n'a pas pu être importé"));
      run.view.AddLogLine(*refusal);
      patient.Cancel();
      anteced.Cancel();
      --records;
      run.view.RecordSetAside({RecordFate::Refused, set_aside::kRefusedByBase,
                               patient.FieldByName(names::kPatientsId).AsString(), *refusal});
      continue;
    }
    const int64_t patientsId = patient.FieldByName(names::kPatientsId).AsInteger();
    highestPatientId = std::max(highestPatientId, patientsId);
    links.WritePatientLinks(patientsId);
    if (auto refusal = TryWrite([&] { anteced.Post(); })) {
      run.view.AddLogLine(*refusal);
      anteced.Cancel();
    }
    run.view.SetStatus(std::to_string(records) + platform::Ansi("ème patient importé : n°") +
                       patient.FieldByName(names::kPatientsId).AsString() + " " +
                       PatientName(patient) + platform::Ansi(" importé"));
    run.view.Yield();
  }

  // Raised to the highest identifier posted, so that an export out of code
  // order never leaves the counter below a patient of the base.
  run.IdValues.UpdateIDValues(names::kPatients, highestPatientId, false);
  run.IdValues.UpdateIDValues(names::kAnteced, records, false);
  links.RaiseCounter();
  file.Close();
  run.view.AddLogLine(std::to_string(records) + platform::Ansi(" patients importés"));
}

}  // namespace stages
