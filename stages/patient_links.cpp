/*
 * Turns the correspondent codes of one patient into PATMEDTR rows. Codes are filtered as columns
 * are read, then WritePatientLinks posts one row per code in run.PatientCorrespondents, drawing
 * each identifier from a counter cached after its first read. RaiseCounter works from the last
 * identifier actually posted.
 */
#include "stages/patient_links.h"

#include "database/names.h"
#include "stages/run_context.h"
#include "stages/run_rules.h"
#include "stages/stage_steps.h"
#include "stages/whole_number.h"

namespace stages {

namespace names = database::names;

void CollectCorrespondentCode(const std::string& column, const std::string& value,
                              std::vector<std::string>& codes) {
  if (IsCorrespondentColumn(column) && value != kNoCorrespondent) codes.push_back(value);
}

void PatientLinkWriter::WritePatientLinks(int64_t patientsId) {
  engine::Query& links = run_.QryPMT;
  for (const std::string& code : run_.PatientCorrespondents) {
    links.Append();
    links.FieldByName(names::kPatientsId).SetInteger(patientsId);
    links.FieldByName(names::kMedtraitId).SetInteger(WholeNumber(code));
    const int64_t linkId = NextLinkId();
    links.FieldByName(names::kPatmedtrId).SetInteger(linkId);
    if (auto refusal = TryWrite([&] { links.Post(); })) {
      run_.view.AddLogLine(*refusal);
      links.Cancel();
      continue;
    }
    // Reached only after a successful post: from a counter at 10, with the second of three codes
    // refused, 11, 12 and 13 are drawn and 13 is kept.
    lastLinkId_ = linkId;
  }
}

int64_t PatientLinkWriter::NextLinkId() {
  // The run is the counter's only writer: after the first read, the value
  // it holds is the one this writer raised it to last.
  if (!counter_) {
    counter_ = run_.IdValues.LireIDValues(names::kPatmedtr) + 1;
    run_.IdValues.UpdateIDValues(names::kPatmedtr, *counter_, false);
  } else {
    ++*counter_;
    run_.IdValues.WriteCounter(names::kPatmedtr, *counter_);
  }
  return *counter_;
}

// With no link written, lastLinkId_ is still 0, which leaves the counter as it is.
void PatientLinkWriter::RaiseCounter() {
  run_.IdValues.UpdateIDValues(names::kPatmedtr, lastLinkId_, false);
}

}  // namespace stages
