/*
 * Turns stage labels and status texts into a share of the run done and an estimate of the time
 * left. Plan fixes the records to expect, StepStarting closes one stage and opens the next,
 * StatusSet counts a record per text, and At derives the figures without changing any state. The
 * overall share exists only after Plan, and every `now` must come from the same clock.
 */
#include "app/run/run_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

// A stage's heading, shown once before its records.
bool IsHeading(const std::string& status) { return status.rfind("Importation ", 0) == 0; }

// Below this share, or this time, the rate says too little to foretell the time left.
constexpr double kShareForTimeLeft = 0.01;
constexpr double kSecondsForTimeLeft = 1;

}  // namespace

void RunProgress::Plan(const std::vector<PlannedStage>& stages, double now) {
  stages_ = stages;
  plannedRecords_ = 0;
  for (const PlannedStage& stage : stages_) plannedRecords_ += stage.records.value_or(0);
  planned_ = now;
  doneBefore_ = 0;
  stage_ = -1;
  hasPlan_ = true;
}

void RunProgress::StepStarting(const std::string& step, double now) {
  // Before stage_ is replaced, the stage that ends is credited with its full planned count,
  // whatever done_ reached.
  if (stage_ >= 0) doneBefore_ += stages_[stage_].records.value_or(0);
  const auto found =
      std::find_if(stages_.begin(), stages_.end(), [&](const PlannedStage& stage) { return stage.label == step; });
  // A stage is planned once: a later step of the same label is not it.
  const int index = found == stages_.end() ? -1 : static_cast<int>(found - stages_.begin());
  stage_ = index > stage_ ? index : -1;
  step_ = step;
  done_ = 0;
  stepStarted_ = now;
}

void RunProgress::StatusSet(const std::string& text) {
  if (!text.empty() && !IsHeading(text) && text != step_) ++done_;
}

RunProgress::Figures RunProgress::At(double now) const {
  Figures figures;
  figures.stages = static_cast<int>(stages_.size());
  figures.stage = stage_ + 1;
  figures.done = done_;
  if (stage_ >= 0) figures.total = stages_[stage_].records;
  figures.stepSeconds = now - stepStarted_;
  if (!hasPlan_) return figures;
  figures.elapsed = now - planned_;
  if (plannedRecords_ <= 0) return figures;
  // Extra texts cannot push a stage beyond its own weight; a stage of unknown size adds nothing.
  const int64_t current = figures.total ? std::min(done_, *figures.total) : 0;
  const double share = std::clamp(static_cast<double>(doneBefore_ + current) / plannedRecords_, 0.0, 1.0);
  figures.overall = share;
  // At a share of 0.25 after 60 s, 60 * 0.75 / 0.25 gives 180 s left.
  if (share >= kShareForTimeLeft && figures.elapsed >= kSecondsForTimeLeft)
    figures.remaining = figures.elapsed * (1 - share) / share;
  return figures;
}

std::string FormatDuration(double seconds) {
  // Rounding precedes the choice of unit: 59.6 becomes "1 min 00 s", not "60 s".
  const long total = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (total < 60) {
    std::snprintf(text, sizeof text, "%ld s", total);
  } else if (total < 3600) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", total / 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld h %02ld min", total / 3600, total % 3600 / 60);
  }
  return text;
}

}  // namespace app
