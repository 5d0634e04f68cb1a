// The names of the export files, as the source application writes them. The
// stages open them, the run checks that they are all there before it starts,
// and the progress display names the file of each step.
#pragma once

namespace stages::export_files {

inline constexpr char kUsers[] = "GLB MEDECIN.txt";
inline constexpr char kCorrespondents[] = "ADR CARNET ADRESSE.txt";
inline constexpr char kFunctions[] = "REF FONCTION.txt";
inline constexpr char kPatients[] = "GLB PATIENT.txt";
inline constexpr char kAntecedentCodes[] = "ANT ANTECEDENT.txt";
inline constexpr char kPatientAntecedents[] = "ANT ANTECEDENT PATIENT.txt";
inline constexpr char kConsultations[] = "CON CONSULTATION.txt";
inline constexpr char kConsultationDetails[] = "CON SOUS CONSULTATION.txt";
inline constexpr char kLetters[] = "COU COURRIER GENERE.txt";
inline constexpr char kSituations[] = "REF TYPE SITUATION.txt";
inline constexpr char kWaysOfLife[] = "REF TYPE MODE DE VIE.txt";
inline constexpr char kActivities[] = "REF TYPE ACTIVITE.txt";
inline constexpr char kProfessions[] = "REF TYPE PROFESSION.txt";
inline constexpr char kPrescriptions[] = "ORD PRESCRIPTION.txt";
inline constexpr char kPrescriptionLinks[] = "LIN LIENS CONSULTATION.txt";

}  // namespace stages::export_files
