#include "stages/run_rules.h"

#include "exportfiles/value_format.h"
#include "platform/date_settings.h"
#include "stages/export_file_names.h"

namespace stages {

std::string ConsultationDateText(const std::string& dateText, bool isSqlBase) {
  return isSqlBase ? exportfiles::ConvertDate(dateText) : dateText;
}

std::optional<QDate> TryConsultationDate(const std::string& dateText, bool isSqlBase) {
  return platform::TryTextToDate(ConsultationDateText(dateText, isSqlBase));
}

bool LetterDateEndsRun(const std::string& dateText, bool isSqlBase) {
  return !isSqlBase && !platform::TryTextToDate(dateText);
}

bool IsCorrespondentColumn(const std::string& column) {
  static const std::string kPrefix = "CODE CORRESPONDANT ";
  return column.size() == kPrefix.size() + 1 && column.compare(0, kPrefix.size(), kPrefix) == 0 &&
         column.back() >= '1' && column.back() <= '6';
}

const std::vector<KeyColumn>& KeyColumns() {
  namespace files = export_files;
  static const std::vector<KeyColumn> columns = {
      {files::kUsers, "CODE MEDECIN", false},
      {files::kCorrespondents, "CODE CARNET ADRESSE", false},
      {files::kPatients, "CODE PATIENT", false},
      {files::kConsultations, "CODETITRE", true},
      {files::kConsultations, "CODE PATIENT", true},
      {files::kConsultationDetails, "CODETITRE", true},
      {files::kPrescriptions, "CODE ORDONNANCE", false},
  };
  return columns;
}

const std::vector<UniqueCode>& UniqueCodes() {
  namespace files = export_files;
  static const std::vector<UniqueCode> codes = {
      {files::kUsers, "CODE MEDECIN"},
      {files::kCorrespondents, "CODE CARNET ADRESSE"},
  };
  return codes;
}

}  // namespace stages
