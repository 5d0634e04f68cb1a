// The rules by which a record's values end a run or set it aside, declared
// once: the stages apply them, and the check that a run makes before its
// purge (app/check) looks for what they would refuse.
#pragma once

#include <QDate>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace stages {

// The short date format of a run on a SQL server, from its purge to its end.
inline constexpr char kSqlShortDateFormat[] = "mm/dd/yyyy";

// The text a consultation's date is read from under the run's date
// settings: the export's day/month/year, reordered for kSqlShortDateFormat
// on a SQL server.
std::string ConsultationDateText(const std::string& dateText, bool isSqlBase);
// The date that text gives; nothing when the consultations stage would stop
// on it.
std::optional<QDate> TryConsultationDate(const std::string& dateText, bool isSqlBase);

// Whether a letter's date text stops the letters stage: a Paradox table's
// date field reads it under the run's settings and refuses what is no date;
// a SQL run puts the day of the run in place of a date it cannot read.
bool LetterDateEndsRun(const std::string& dateText, bool isSqlBase);

// "CODE CORRESPONDANT 1" to "CODE CORRESPONDANT 6", compared exactly; a
// value "-1" in them names no correspondent.
bool IsCorrespondentColumn(const std::string& column);
inline constexpr char kNoCorrespondent[] = "-1";

// The code columns as the stages name them.
namespace code_columns {
inline constexpr char kUser[] = "CODE MEDECIN";                  // GLB MEDECIN.txt
inline constexpr char kSpeciality[] = "CODE SPECIALITE";         // GLB MEDECIN.txt
inline constexpr char kCorrespondent[] = "CODE CARNET ADRESSE";  // ADR CARNET ADRESSE.txt
inline constexpr char kFunction[] = "CODE FONCTION";             // ADR CARNET ADRESSE.txt
inline constexpr char kPatient[] = "CODE PATIENT";               // patients and their records
inline constexpr char kOwner[] = "CODE MEDECIN PROPRIETAIRE";    // GLB PATIENT.txt
inline constexpr char kSituation[] = "CODE TYPE SITUATION";      // GLB PATIENT.txt
inline constexpr char kWayOfLife[] = "CODE TYPE MODE DE VIE";    // GLB PATIENT.txt
inline constexpr char kActivity[] = "CODE TYPE ACTIVITE";        // GLB PATIENT.txt
inline constexpr char kProfession[] = "CODE TYPE PROFESSION";    // GLB PATIENT.txt
inline constexpr char kAntecedent[] = "CODE ANTECEDENT";         // ANT ANTECEDENT PATIENT.txt
inline constexpr char kPrescription[] = "CODE ORDONNANCE";       // ORD PRESCRIPTION.txt
}  // namespace code_columns

// The names of GLB MEDECIN.txt beside its codes.
inline constexpr char kUserName[] = "NOM";
inline constexpr char kUserFirstName[] = "PRENOM";
// The columns the users stage reads, each at its place in the header
// whatever the record holds: a record too short for one stops the run.
inline constexpr const char* kUserColumns[] = {code_columns::kUser, kUserName, kUserFirstName,
                                               code_columns::kSpeciality};

// The places of the antecedents stage's values (from 0): it reads the
// record's second and third values only, told apart by their column's name.
inline constexpr size_t kAntecedentPositions[] = {1, 2};

// A column of `file` that its stage reads as a whole number (WholeNumber)
// in every record that holds it: a value that is none stops the run. Its
// name is compared as the stage compares it, after upper-casing where
// `upperCased`; where `emptyRead`, an empty value is read too, and is no
// number. The codes a stage reads in some records only (a patient's
// correspondents, a consultation's owner, a prescription's number before
// its lookup) follow rules of their own.
struct WholeNumberColumn {
  const char* file;
  const char* column;
  bool upperCased;
  bool emptyRead;
};
const std::vector<WholeNumberColumn>& WholeNumberColumns();
// The declaration of `column` (a name of the header of `file`), or null.
const WholeNumberColumn* FindWholeNumberColumn(const std::string& file, const std::string& column);

// A code of `column` in `file` whose label its stage looks up in
// `referenceFile`, under the same column name there, in its column
// kLabelColumn (exportfiles/reference_lookup.h): codes above 0 only where
// `positiveOnly`, every non-empty one otherwise. A lookup that meets a
// record short of values stops the run.
struct LabelLookup {
  const char* file;
  const char* column;
  const char* referenceFile;
  bool positiveOnly;
};
inline constexpr char kLabelColumn[] = "LIBELLE";
const std::vector<LabelLookup>& LabelLookups();
// The lookup that a value of `column` in `file` leads to, or null.
const LabelLookup* FindLabelLookup(const std::string& file, const std::string& column);

// A column without which the stage reading `file` cannot import its
// records: the key code of its rows, or the code and label of a reference
// list. Names are compared after upper-casing where `upperCased`, as that
// stage compares them.
struct KeyColumn {
  const char* file;
  const char* column;
  bool upperCased;
};
const std::vector<KeyColumn>& KeyColumns();

// The key a stage writes its rows under without catching the base's
// refusal of a second one: a code met twice in `column` of `file` stops the
// run on the key violation.
struct UniqueCode {
  const char* file;
  const char* column;
};
const std::vector<UniqueCode>& UniqueCodes();

}  // namespace stages
