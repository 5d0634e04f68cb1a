/*
 * Holds one static table of the export files, each with its ready-made message, and looks them up
 * in an export folder. Both searches walk that table in its order and return pointers into it, so
 * the results outlive the call and must not be freed. The confirmation question is a text of its
 * own: a change to the table does not reach it.
 */
#include "app/run/required_export_files.h"

#include "platform/ansi_text.h"
#include "platform/files.h"
#include "stages/export_file_names.h"

namespace app {

namespace {

// The message is assembled before the conversion, so `name` and `sourceBase` go through Ansi with
// the rest, while the `name` field keeps its text unconverted.
RequiredExportFile Required(const char* name, const char* sourceBase) {
  return {name, platform::Ansi(std::string("Le fichier \"") + name +
                               "\" n'existe pas. Vous devez l'exporter de la base " + sourceBase +
                               " de Quintaro")};
}

}  // namespace

const std::vector<RequiredExportFile>& RequiredExportFiles() {
  namespace names = stages::export_files;
  // Built once, at the first call. The order decides which message a user sees first: with both
  // the letters and the prescriptions missing, FirstMissingExportFile reports the letters.
  static const std::vector<RequiredExportFile> files = {
      Required(names::kUsers, "V4"),
      Required(names::kCorrespondents, "V4"),
      Required(names::kFunctions, "V4"),
      Required(names::kPatients, "V4"),
      Required(names::kAntecedentCodes, "V4"),
      Required(names::kPatientAntecedents, "V4"),
      Required(names::kConsultations, "V4"),
      Required(names::kConsultationDetails, "V4"),
      Required(names::kLetters, "V4"),
      Required(names::kSituations, "V4"),
      Required(names::kWaysOfLife, "V4"),
      Required(names::kActivities, "V4"),
      Required(names::kProfessions, "V4"),
      Required(names::kPrescriptions, "Ordo"),
      Required(names::kPrescriptionLinks, "Ordo"),
  };
  return files;
}

const RequiredExportFile* FirstMissingExportFile(const std::string& exportFolder) {
  const std::string folder = platform::AddBackslash(exportFolder);
  for (const RequiredExportFile& file : RequiredExportFiles()) {
    // Stops at the first file not found, so a null result means that the whole table was searched.
    if (!platform::FindFileIgnoringCase(folder, file.name)) return &file;
  }
  return nullptr;
}

// Goes through the whole table where FirstMissingExportFile stops early; an empty result
// corresponds to its null.
std::vector<const RequiredExportFile*> MissingExportFiles(const std::string& exportFolder) {
  const std::string folder = platform::AddBackslash(exportFolder);
  std::vector<const RequiredExportFile*> missing;
  for (const RequiredExportFile& file : RequiredExportFiles()) {
    if (!platform::FindFileIgnoringCase(folder, file.name)) missing.push_back(&file);
  }
  return missing;
}

// Lines end with a lone CR, and two in a row leave a blank line. A front end whose display expects
// LF has to convert them before it shows the question.
std::string ConfirmationText() {
  return platform::Ansi(
      "Les données sources doivent se trouver dans :\r"
      "   - GLB MEDECIN.txt pour les utilisateurs ;\r\r"
      "   - ADR CARNET ADRESSE.txt et\r"
      "     REF FONCTION.txt pour les correspondants ;\r\r"
      "   - GLB PATIENT.txt pour les fiches patients ;\r\r"
      "   - ANT ANTECEDENT.txt et\r"
      "     ANT ANTECEDENT PATIENT.txt pour les antécédents des patients ;\r\r"
      "   - CON CONSULTATION.txt pour les consultations des patients ;\r"
      "   - CON SOUS CONSULTATION.txt pour le détail des consultations des patients ;\r\r"
      "   - COU COURRIER GENERE.txt pour les courriers ;\r\r"
      "   - REF TYPE SITUATION.txt et \r"
      "     REF TYPE MODE DE VIE.txt et \r"
      "     REF TYPE ACTIVITE.txt et \r"
      "     REF TYPE PROFESSION.txt pour les définitions ; \r\r"
      "   - ORD PRESCRIPTION.txt et \r"
      "     LIN LIENS CONSULTATION.txt pour les prescriptions.\r\r"
      "Toutes les données patients de la base de Kestrane seront supprimées.\r"
      "Souhaitez-vous lancer l'importation ?");
}

}  // namespace app
