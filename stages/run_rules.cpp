/*
 * Answers questions about export columns from constant tables and a few predicates: which codes
 * must be whole numbers, which lead to a label, which a file needs, which may not repeat. Each
 * table is a local static built on the first call and returned by reference, so the pointers given
 * by the two Find functions stay valid after they return. The date functions depend on isSqlBase,
 * because the two kinds of base read dates under different settings.
 */
#include "stages/run_rules.h"

#include "exportfiles/value_format.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "stages/export_file_names.h"

namespace stages {

std::string ConsultationDateText(const std::string& dateText, bool isSqlBase) {
  return isSqlBase ? exportfiles::ConvertDate(dateText) : dateText;
}

std::optional<QDate> TryConsultationDate(const std::string& dateText, bool isSqlBase) {
  // Parses the reordered text, so on a SQL server the month-first short date format must already
  // be in force: "05/03/2001", 5 March, is read here as "03/05/2001".
  return platform::TryTextToDate(ConsultationDateText(dateText, isSqlBase));
}

bool LetterDateEndsRun(const std::string& dateText, bool isSqlBase) {
  // On a SQL server the text is not even parsed; the answer is false whatever it holds.
  return !isSqlBase && !platform::TryTextToDate(dateText);
}

bool IsCorrespondentColumn(const std::string& column) {
  static const std::string kPrefix = "CODE CORRESPONDANT ";
  // The size test comes first: it guarantees that back() has a character and limits the suffix to
  // one digit. "CODE CORRESPONDANT 12" has 21 characters where 20 are required, so it fails.
  return column.size() == kPrefix.size() + 1 && column.compare(0, kPrefix.size(), kPrefix) == 0 &&
         column.back() >= '1' && column.back() <= '6';
}

const std::vector<WholeNumberColumn>& WholeNumberColumns() {
  namespace files = export_files;
  namespace code = code_columns;
  // The flags are upperCased, then emptyRead.
  static const std::vector<WholeNumberColumn> columns = {
      // The users and correspondents stages read every value of their codes.
      {files::kUsers, code::kUser, false, true},
      {files::kUsers, code::kSpeciality, false, true},
      {files::kCorrespondents, code::kCorrespondent, false, true},
      {files::kCorrespondents, code::kFunction, false, true},
      {files::kPatients, code::kPatient, false, false},
      {files::kPatients, code::kOwner, false, false},
      {files::kPatients, code::kSituation, false, false},
      {files::kPatients, code::kWayOfLife, false, false},
      {files::kPatients, code::kActivity, false, false},
      {files::kPatients, code::kProfession, false, false},
      // Read in the second or third column only.
      {files::kPatientAntecedents, code::kPatient, false, false},
      {files::kConsultations, code::kPatient, true, false},
      {files::kLetters, code::kPatient, false, false},
  };
  return columns;
}

const WholeNumberColumn* FindWholeNumberColumn(const std::string& file, const std::string& column) {
  for (const WholeNumberColumn& code : WholeNumberColumns()) {
    if (file != code.file) continue;
    // Only the header's name is upper-cased, so an upperCased entry must itself be declared in
    // capitals. "Code Patient" matches for consultations but not for patients.
    if ((code.upperCased ? platform::UpperLocale(column) : column) == code.column) return &code;
  }
  return nullptr;
}

const std::vector<LabelLookup>& LabelLookups() {
  namespace files = export_files;
  namespace code = code_columns;
  // The positiveOnly codes are also declared in WholeNumberColumns; the antecedent code is not,
  // and a "0" there is looked up.
  static const std::vector<LabelLookup> lookups = {
      {files::kCorrespondents, code::kFunction, files::kFunctions, true},
      {files::kPatients, code::kSituation, files::kSituations, true},
      {files::kPatients, code::kWayOfLife, files::kWaysOfLife, true},
      {files::kPatients, code::kActivity, files::kActivities, true},
      {files::kPatients, code::kProfession, files::kProfessions, true},
      {files::kPatientAntecedents, code::kAntecedent, files::kAntecedentCodes, false},
  };
  return lookups;
}

const LabelLookup* FindLabelLookup(const std::string& file, const std::string& column) {
  for (const LabelLookup& lookup : LabelLookups()) {
    if (file == lookup.file && column == lookup.column) return &lookup;
  }
  return nullptr;
}

const std::vector<KeyColumn>& KeyColumns() {
  namespace files = export_files;
  // A file may have several entries, each a separate requirement: consultations need both their
  // own code and the patient's.
  static const std::vector<KeyColumn> columns = {
      {files::kUsers, code_columns::kUser, false},
      {files::kCorrespondents, code_columns::kCorrespondent, false},
      {files::kPatients, code_columns::kPatient, false},
      {files::kConsultations, "CODETITRE", true},
      {files::kConsultations, code_columns::kPatient, true},
      {files::kConsultationDetails, "CODETITRE", true},
      {files::kPrescriptions, code_columns::kPrescription, false},
  };
  return columns;
}

const std::vector<UniqueCode>& UniqueCodes() {
  namespace files = export_files;
  // Narrower than KeyColumns: a patient code is required there but is not declared unique here.
  static const std::vector<UniqueCode> codes = {
      {files::kUsers, code_columns::kUser},
      {files::kCorrespondents, code_columns::kCorrespondent},
  };
  return codes;
}

}  // namespace stages
