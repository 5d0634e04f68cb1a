// The rows written by the consultations stage answer as a map of their
// first row per patient and day, through growth past many thousand rows.
#include "stages/consultation_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

namespace {

using stages::ConsultationRows;

TEST(ConsultationRowsTest, TheFirstRowOfAPatientAndDayAnswers) {
  ConsultationRows rows;
  std::map<std::pair<int64_t, qint64>, int64_t> model;
  std::mt19937 random(5);
  const QDate start(2000, 1, 1);
  for (int64_t id = 1; id <= 50000; ++id) {
    const int64_t patient = static_cast<int64_t>(random() % 3000) - 10;  // a few negative numbers too
    const QDate date = start.addDays(static_cast<int>(random() % 400));
    rows.Add(id, patient, date);
    model.emplace(std::make_pair(patient, date.toJulianDay()), id);
    if (id % 1000 == 0) {
      EXPECT_EQ(rows.DateOf(id), date);
    }
  }
  for (const auto& [key, id] : model) ASSERT_EQ(rows.Find(key.first, QDate::fromJulianDay(key.second)), id);
  EXPECT_EQ(rows.Find(5000, start), std::nullopt);
  EXPECT_EQ(rows.Find(1, start.addDays(400)), std::nullopt);
  EXPECT_EQ(rows.DateOf(50001), std::nullopt);

  rows.Clear();
  EXPECT_EQ(rows.Find(model.begin()->first.first, QDate::fromJulianDay(model.begin()->first.second)), std::nullopt);
  rows.Add(7, 1, start);
  EXPECT_EQ(rows.Find(1, start), 7);
}

}  // namespace
