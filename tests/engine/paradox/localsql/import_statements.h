// The statements the import sends to its base, verbatim (lines joined with
// "\n" as a query joins them), with the prescription table named DATA2.
#pragma once

namespace import_statements {

// Identifier counters.
inline constexpr const char* kSelectAllIdValues = "SELECT * FROM ID_VALUES";
inline constexpr const char* kSelectLastValue =
    "SELECT LAST_VALUE FROM ID_VALUES WHERE KEY_NAME = :key_name";
// Changes nothing, and reports no error, when the key has no row yet, so the counter must have
// been inserted first.
inline constexpr const char* kUpdateLastValue =
    "UPDATE ID_VALUES SET LAST_VALUE = :last_value WHERE KEY_NAME = :key_name";
inline constexpr const char* kInsertCounter =
    "INSERT INTO ID_VALUES (KEY_NAME, LAST_VALUE) VALUES (:key_name, :last_value)";
// Asks the same as kSelectLastValue but names its parameter :chaine. Parameters are bound by name,
// so the two cannot stand in for each other.
inline constexpr const char* kReadCounter = "SELECT LAST_VALUE FROM ID_VALUES WHERE KEY_NAME=:chaine";
// Without a column list the values go by position, so this relies on ID_VALUES having the key
// first and the number second. The counter starts at 0.
inline constexpr const char* kCreateCounter = "INSERT INTO ID_VALUES values (:chaine, 0)";

// Patients, their links and antecedents (live result sets).
inline constexpr const char* kSelectAllPatients = "SELECT * FROM PATIENTS";
inline constexpr const char* kSelectAllAntecedents = "SELECT * FROM ANTECED";
inline constexpr const char* kSelectAllLinks = "SELECT * FROM PATMEDTR";
inline constexpr const char* kReadAntecedents =
    "SELECT AUTRES FROM ANTECED\nWHERE PATIENTS_ID = :patients_id";
// Replaces the whole text, so adding to it means reading it with kReadAntecedents first.
inline constexpr const char* kUpdateAntecedents =
    "UPDATE ANTECED SET AUTRES = :autres\nWHERE PATIENTS_ID = :patients_id";

// Consultations and their details.
inline constexpr const char* kCountConsultations =
    "SELECT Count(*) from MOTCONSU WHERE PATIENTS_ID=:patientsID AND "
    "DATE_CONSULTATION=:dateConsultation";
inline constexpr const char* kReadConsultation =
    "SELECT * from MOTCONSU WHERE PATIENTS_ID=:patientsID AND DATE_CONSULTATION=:dateConsultation";
// The caller supplies the key as :id. The space before the first line break and the two spaces
// before MOTIF_DE_CONSULTATION belong to the text and must stay.
inline constexpr const char* kInsertConsultation =
    "INSERT INTO MOTCONSU \n"
    "(MOTCONSU_ID, PATIENTS_ID, DATE_CONSULTATION, MEDECINS_ID,  MOTIF_DE_CONSULTATION)\n"
    "VALUES (:id, :patientsID, :dateConsultation, :medecinsID, :motif)";
// Finds the row by its key alone and leaves patient, date and AUTRES as they were.
inline constexpr const char* kUpdateConsultation =
    "UPDATE MOTCONSU SET \nMEDECINS_ID=:medecinsID,\nMOTIF_DE_CONSULTATION=:motif\n"
    "WHERE MOTCONSU_ID=:motconsu_id";
inline constexpr const char* kUpdateDetails = "UPDATE MOTCONSU SET\nAUTRES=:autres\nWHERE MOTCONSU_ID=:consid";
inline constexpr const char* kReadDetails = "SELECT AUTRES FROM MOTCONSU WHERE MOTCONSU_ID=:consid";
// Mixes lower and upper case keywords, which must be read alike.
inline constexpr const char* kConsultationDate =
    "select DATE_CONSULTATION from MOTCONSU\nWhere MOTCONSU_ID = :ConsID";

// Letters.
inline constexpr const char* kInsertLetter =
    "INSERT INTO LETTERS (Letters_ID, Patients_ID, Date_Consultation, FileName, Description) "
    "VALUES (:lettersID, :patientsID, :dateconsultation, :filename, :description)";

// Prescriptions, in the table DATA2.
inline constexpr const char* kCountPrescriptions =
    "SELECT count(*) from DATA2 where PATIENTS_ID=:patientsID AND DATE_CONSULTATION=:dateConsultation";
inline constexpr const char* kReadPrescription =
    "SELECT * from DATA2 where PATIENTS_ID=:patientsID AND DATE_CONSULTATION=:dateConsultation";
// Selects by patient and date, not by DATA2_ID, so every prescription of that patient with that
// date gets the same values.
inline constexpr const char* kUpdatePrescription =
    "UPDATE DATA2 SET \nPRESCRIPTION=:prescription, AUTRES=:autres, MOTCONSU_ID=:motconsuID\n"
    "WHERE PATIENTS_ID=:patientsID AND DATE_CONSULTATION=:dateConsultation";
// The bracket follows the table name without a space, so the name must be read as ending there. A
// statement added to this header must also be entered in kAll by hand.
inline constexpr const char* kInsertPrescription =
    "INSERT INTO DATA2( DATA2_ID, PATIENTS_ID, DATE_CONSULTATION, MOTCONSU_ID, PRESCRIPTION, AUTRES)\n"
    "VALUES ( :dataID, :patientsID, :dateConsultation, :motconsuID, :prescription, :autres)";

// clang-format off
inline constexpr const char* kAll[] = {
    kSelectAllIdValues,   kSelectLastValue,      kUpdateLastValue,    kInsertCounter,
    kReadCounter,         kCreateCounter,        kSelectAllPatients,  kSelectAllAntecedents,
    kSelectAllLinks,      kReadAntecedents,      kUpdateAntecedents,  kCountConsultations,
    kReadConsultation,    kInsertConsultation,   kUpdateConsultation, kUpdateDetails,
    kReadDetails,         kConsultationDate,     kInsertLetter,       kCountPrescriptions,
    kReadPrescription,    kUpdatePrescription,   kInsertPrescription,
};
// clang-format on

}  // namespace import_statements
