// The progress of a run: the stage's number, the whole run's share weighed
// by each stage's records, the time left from the rate so far.
#include "app/run/run_progress.h"

#include <gtest/gtest.h>

namespace {

using app::PlannedStage;
using app::RunProgress;

void Records(RunProgress& progress, int count) {
  for (int i = 0; i < count; ++i) progress.StatusSet("enregistrement " + std::to_string(i));
}

TEST(RunProgressTest, TheShareWeighsEachStageByItsRecords) {
  RunProgress progress;
  progress.Plan({{"Patients", "GLB PATIENT.txt", 100},
                 {"Consultations", "CON CONSULTATION.txt", 300},
                 {"Courriers", "COU COURRIER GENERE.txt", std::nullopt}},
                10);
  EXPECT_EQ(progress.At(10).stage, 0);
  EXPECT_DOUBLE_EQ(*progress.At(10).overall, 0);

  progress.StepStarting("Purge des données", 10);
  progress.StatusSet("Purge des données");
  EXPECT_EQ(progress.At(11).done, 0);

  progress.StepStarting("Patients", 12);
  progress.StatusSet("Importation des patients");  // a heading is no record
  Records(progress, 50);
  RunProgress::Figures figures = progress.At(20);
  EXPECT_EQ(figures.stage, 1);
  EXPECT_EQ(figures.stages, 3);
  EXPECT_EQ(figures.done, 50);
  EXPECT_EQ(figures.total, 100);
  EXPECT_DOUBLE_EQ(figures.stepSeconds, 8);
  EXPECT_DOUBLE_EQ(*figures.overall, 50.0 / 400);
  EXPECT_DOUBLE_EQ(figures.elapsed, 10);
  EXPECT_DOUBLE_EQ(*figures.remaining, 70);  // 10 s for an eighth

  progress.StepStarting("Consultations", 30);
  Records(progress, 500);  // more than counted: the stage counts as done
  figures = progress.At(40);
  EXPECT_EQ(figures.stage, 2);
  EXPECT_DOUBLE_EQ(*figures.overall, 1);
  EXPECT_DOUBLE_EQ(*figures.remaining, 0);

  // A stage whose file could not be counted weighs nothing.
  progress.StepStarting("Courriers", 40);
  Records(progress, 5);
  figures = progress.At(41);
  EXPECT_EQ(figures.stage, 3);
  EXPECT_FALSE(figures.total);
  EXPECT_DOUBLE_EQ(*figures.overall, 1);

  progress.StepStarting("Épuration de la mémoire...", 42);
  EXPECT_EQ(progress.At(42).stage, 0);
}

TEST(RunProgressTest, NoShareWithoutRecordsAndNoTimeLeftAtTheVeryStart) {
  RunProgress unplanned;
  unplanned.StepStarting("Patients", 0);
  EXPECT_FALSE(unplanned.At(5).overall);

  RunProgress empty;
  empty.Plan({{"Patients", "GLB PATIENT.txt", 0}}, 0);
  empty.StepStarting("Patients", 0);
  EXPECT_FALSE(empty.At(1).overall);

  RunProgress started;
  started.Plan({{"Patients", "GLB PATIENT.txt", 1000}}, 0);
  started.StepStarting("Patients", 0);
  Records(started, 5);
  EXPECT_TRUE(started.At(1).overall);
  EXPECT_FALSE(started.At(1).remaining);
}

TEST(RunProgressTest, DurationsInFrench) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "0 s"}, {44.6, "45 s"}, {60, "1 min 00 s"}, {125, "2 min 05 s"}, {3900, "1 h 05 min"}, {-3, "0 s"}};
  for (const auto& c : cases) EXPECT_EQ(app::FormatDuration(c.seconds), c.text) << c.seconds;
}

}  // namespace
