// A patient's links to its correspondents (PATMEDTR): the codes of the
// columns "CODE CORRESPONDANT 1" to "CODE CORRESPONDANT 6" of the patient's
// record, each written as one row numbered by the PATMEDTR counter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stages {

class RunContext;

// Adds `value` to `codes` when `column` is exactly one of the six
// correspondent columns and the value is not "-1".
void CollectCorrespondentCode(const std::string& column, const std::string& value,
                              std::vector<std::string>& codes);

// Writes the links through run.QryPMT, a live query on PATMEDTR.
class PatientLinkWriter {
 public:
  explicit PatientLinkWriter(RunContext& run) : run_(run) {}

  // One row per code of run.PatientCorrespondents, for the patient just
  // posted. The counter is read and raised before each row is posted, so a
  // refused row leaves a gap; a refusal is logged and the next code goes on.
  // A code that is no whole number ends the run.
  void WritePatientLinks(int64_t patientsId);

  // Raises the PATMEDTR counter to the last link written (never lowers it).
  void RaiseCounter();

 private:
  // Reads the counter the first time, raises it before each link.
  int64_t NextLinkId();

  RunContext& run_;
  std::optional<int64_t> counter_;
  int64_t lastLinkId_ = 0;
};

}  // namespace stages
