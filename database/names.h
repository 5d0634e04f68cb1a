// The names of the destination base's tables and fields, as the schema
// (destination_schema.h) creates them and the run writes them: the stages,
// the purge, the connection set-up and the base creation spell a name
// through its constant here, never on their own.
//
// Each constant is the name byte for byte. The engine compares names without
// regard to letter case; a few places write a name in another case (the
// mixed-case spellings at the end), which stays as they have always written
// it, for it shows in the run's messages and in the names of the files made.
//
// A name inside a longer SQL text stays in that text: a statement reads
// better whole.
#pragma once

namespace database::names {

// Tables: the destination application's description of its own tables.
inline constexpr const char* kMetatable = "metatable";
inline constexpr const char* kMetafield = "metafield";
inline constexpr const char* kTablelink = "tablelink";

// Tables of the practice.
inline constexpr const char* kMedecins = "MEDECINS";   // the users
inline constexpr const char* kMedtrait = "MEDTRAIT";   // the correspondents
inline constexpr const char* kPatients = "PATIENTS";
inline constexpr const char* kPatmedtr = "PATMEDTR";   // links of patients to correspondents
inline constexpr const char* kAnteced = "ANTECED";     // one row of history per patient
inline constexpr const char* kMotconsu = "MOTCONSU";   // the consultations
inline constexpr const char* kImages = "IMAGES";
inline constexpr const char* kLetters = "LETTERS";
inline constexpr const char* kCpbanks = "CPBANKS";     // the users' bank accounts
inline constexpr const char* kIdValues = "ID_VALUES";  // one identifier counter per table

// Identifier fields: a table's own identifier is its name + "_ID".
inline constexpr const char* kMedecinsId = "MEDECINS_ID";
inline constexpr const char* kMedtraitId = "MEDTRAIT_ID";
inline constexpr const char* kPatientsId = "PATIENTS_ID";
inline constexpr const char* kPatmedtrId = "PATMEDTR_ID";
inline constexpr const char* kAntecedId = "ANTECED_ID";
inline constexpr const char* kMotconsuId = "MOTCONSU_ID";
inline constexpr const char* kLettersId = "Letters_ID";

// MEDECINS.
inline constexpr const char* kSystemFlags = "SYSTEM_FLAGS";
inline constexpr const char* kForcerModele = "FORCER_MODELE";
inline constexpr const char* kAccessToSv = "ACCESSTOSV";
inline constexpr const char* kDateEurostart = "DATE_EUROSTART";
inline constexpr const char* kMedecinsComptableId = "MEDECINS_COMPTABLE_ID";

// People and addresses (MEDECINS, MEDTRAIT, PATIENTS).
inline constexpr const char* kNom = "NOM";
inline constexpr const char* kPrenom = "PRENOM";
inline constexpr const char* kSpecialisation = "SPECIALISATION";
inline constexpr const char* kAdresse = "ADRESSE";
inline constexpr const char* kCp = "CP";
inline constexpr const char* kVille = "VILLE";
inline constexpr const char* kPays = "PAYS";
inline constexpr const char* kTelephone = "TELEPHONE";
inline constexpr const char* kTel = "TEL";
inline constexpr const char* kTelBureau = "TELBUREAU";
inline constexpr const char* kFax = "FAX";

// PATIENTS.
inline constexpr const char* kNOmon = "N_OMON";
inline constexpr const char* kTitre = "TITRE";
inline constexpr const char* kSexe = "SEXE";
inline constexpr const char* kNeLe = "NE_LE";
inline constexpr const char* kTelephoneBureau = "TELEPHONE_BUREAU";
inline constexpr const char* kNSs = "N_SS";
inline constexpr const char* kNomDeLAssure = "NOM_DE_L_ASSURE";
inline constexpr const char* kAutresInformations = "AUTRES_INFORMATIONS";
// The three a base may lack (OptionalPatientFields()).
inline constexpr const char* kTelephonePortable = "TELEPHONE_PORTABLE";
inline constexpr const char* kNomDeJeuneFille = "NOM_DE_JEUNE_FILLE";
inline constexpr const char* kAncienNumeroDeDossier = "ANCIEN_NUMERO_DE_DOSSIER";

// ANTECED, MOTCONSU and the DATA tables.
inline constexpr const char* kProfessionActuelle = "PROFESSION_ACTUELLE";
inline constexpr const char* kAutres = "AUTRES";
inline constexpr const char* kDateConsultation = "DATE_CONSULTATION";
inline constexpr const char* kMotifDeConsultation = "MOTIF_DE_CONSULTATION";
inline constexpr const char* kPrescription = "PRESCRIPTION";

// IMAGES and LETTERS.
inline constexpr const char* kFileName = "FileName";
inline constexpr const char* kDescription = "Description";

// ID_VALUES.
inline constexpr const char* kKeyName = "KEY_NAME";
inline constexpr const char* kLastValue = "LAST_VALUE";

// Mixed-case spellings of the names above: LETTERS and CPBANKS name their
// fields so, and some stages open or fill a table by them.
inline constexpr const char* kPatientsMixedCase = "Patients";
inline constexpr const char* kLettersMixedCase = "Letters";
inline constexpr const char* kPatientsIdMixedCase = "Patients_ID";
inline constexpr const char* kMedecinsIdMixedCase = "Medecins_ID";
inline constexpr const char* kDateConsultationMixedCase = "Date_Consultation";

}  // namespace database::names
