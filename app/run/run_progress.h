// How far a run is and how long it may still take, for the progress
// displays of the window and the terminal.
//
//   RunProgress progress;
//   progress.Plan(stages);                 // RunView::StagesPlanned
//   progress.StepStarting("Patients", t);  // RunView::StepStarting
//   progress.StatusSet(text);              // RunView::SetStatus
//   RunProgress::Figures now = progress.At(t);
//
// A stage's records are counted from its status texts: after its heading,
// one text per record. The whole run's share weighs each stage by its
// export file's records, and the time left follows from the rate so far.
// Times are seconds on the caller's clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/run/run_view.h"

namespace app {

class RunProgress {
 public:
  struct Figures {
    int stage = 0;                    // 1-based; 0 outside the planned stages
    int stages = 0;                   // how many are planned
    int64_t done = 0;                 // records of the step under way handled
    std::optional<int64_t> total;     // its records, when known
    double stepSeconds = 0;           // since the step began
    std::optional<double> overall;    // 0 to 1, once the plan counts records
    double elapsed = 0;               // since the plan
    std::optional<double> remaining;  // seconds, once the share has grown
  };

  void Plan(const std::vector<PlannedStage>& stages, double now);
  void StepStarting(const std::string& step, double now);
  void StatusSet(const std::string& text);
  Figures At(double now) const;

 private:
  std::vector<PlannedStage> stages_;
  int stage_ = -1;  // index in stages_ of the step under way
  std::string step_;
  int64_t done_ = 0;
  int64_t doneBefore_ = 0;  // the records of the stages already ended
  int64_t plannedRecords_ = 0;
  double planned_ = 0;
  double stepStarted_ = 0;
  bool hasPlan_ = false;
};

// "45 s", "2 min 05 s", "1 h 05 min".
std::string FormatDuration(double seconds);

}  // namespace app
