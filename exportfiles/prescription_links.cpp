/*
 * Reads an export file once, in the constructor, into a map from each prescription number to the
 * consultation and patient codes of the first record that holds it; Find then answers from memory.
 * The header decides which columns hold codes, whatever their letter case. The first code that is
 * not a whole number ends the scan and is kept for Find to raise.
 */
#include "exportfiles/prescription_links.h"

#include <algorithm>
#include <utility>

#include "exportfiles/export_file.h"
#include "exportfiles/whole_number.h"
#include "platform/ansi_text.h"

namespace exportfiles {
namespace {

constexpr size_t kLinesPerYield = 4096;

constexpr char kPatientColumn[] = "CODE PATIENT";
constexpr char kConsultationColumn[] = "CODE CONSULTATION";
constexpr char kPrescriptionColumn[] = "CODE ORDONNANCE";

}  // namespace

bool IsPrescriptionLinkCode(const std::string& upperCasedColumn) {
  return upperCasedColumn == kPatientColumn || upperCasedColumn == kConsultationColumn ||
         upperCasedColumn == kPrescriptionColumn;
}

PrescriptionLinks::PrescriptionLinks(const std::string& path, const std::function<void()>& yield) {
  ExportFile file(path);
  std::vector<std::string> header;
  file.ReadHeader(header);
  for (const std::string& name : header) {
    const std::string upper = platform::UpperLocale(name);
    columns_.push_back(upper == kPatientColumn        ? Column::Patient
                       : upper == kConsultationColumn ? Column::Consultation
                       : upper == kPrescriptionColumn ? Column::Prescription
                                                      : Column::Other);
  }
  std::vector<std::string> values;
  // No scan goes past the first bad code: the records after it decide nothing.
  for (size_t line = 1; !firstBadCode_ && !file.AtEnd(); ++line) {
    file.ReadSingleLineRecord(values);
    AddRecord(values);
    if (yield && line % kLinesPerYield == 0) yield();
  }
  file.Close();
}

void PrescriptionLinks::AddRecord(const std::vector<std::string>& values) {
  // A record shorter than the header lacks its last columns; values beyond the header are ignored.
  const size_t count = std::min(columns_.size(), values.size());
  // The numbers this record is the first to hold, and where.
  std::vector<std::pair<int32_t, size_t>> matches;
  for (size_t i = 0; i < count; ++i) {
    if (columns_[i] == Column::Other || values[i].empty()) continue;
    const std::optional<int32_t> code = TryWholeNumber(values[i]);
    if (!code) {
      firstBadCode_ = values[i];
      // Numbers found to the left of the bad code are still linked below.
      break;
    }
    // try_emplace succeeds only for a new number, so the first record wins and a number repeated
    // within a record is matched once.
    if (columns_[i] == Column::Prescription && links_.try_emplace(*code).second) {
      matches.emplace_back(*code, i);
    }
  }
  for (const auto& [number, at] : matches) links_[number] = OwnCodes(values, count, at);
}

PrescriptionLink PrescriptionLinks::OwnCodes(const std::vector<std::string>& values, size_t count,
                                             size_t matchAt) const {
  const std::optional<int32_t> consultation = OwnCode(Column::Consultation, values, count, matchAt);
  const std::optional<int32_t> patient = OwnCode(Column::Patient, values, count, matchAt);
  // One missing code is enough to give up both.
  if (!consultation || !patient) return {PrescriptionLink::Kind::RecordWithoutCodes, -1, -1};
  return {PrescriptionLink::Kind::Linked, *consultation, *patient};
}

// Takes the nearest filled column to the left of the match, else the first to its right. With
// patient 7, prescription 12, patient 9, the patient is 7, or 9 if the first is empty. A filled
// value that is no whole number ends the search with nullopt.
std::optional<int32_t> PrescriptionLinks::OwnCode(Column column,
                                                  const std::vector<std::string>& values,
                                                  size_t count, size_t matchAt) const {
  // Before the match: what the scan holds when it stops, read without error.
  for (size_t i = matchAt; i-- > 0;) {
    if (columns_[i] == column && !values[i].empty()) return TryWholeNumber(values[i]);
  }
  for (size_t i = matchAt + 1; i < count; ++i) {
    if (columns_[i] == column && !values[i].empty()) return TryWholeNumber(values[i]);
  }
  return std::nullopt;
}

PrescriptionLink PrescriptionLinks::Find(int32_t prescriptionNumber) const {
  const auto found = links_.find(prescriptionNumber);
  if (found != links_.end()) return found->second;
  // Raised only for numbers not met before the bad code: with 5 read ahead of it, Find(5) answers
  // and Find(6) throws.
  if (firstBadCode_) throw NotAWholeNumber(*firstBadCode_);
  return {};
}

}  // namespace exportfiles
