// The consultation map answers as a walk of its pairs from the first would:
// the first entry whose code equals the one asked, letter case aside,
// whether the code is a number or not.
#include "stages/consultation_map.h"

#include <gtest/gtest.h>

#include "platform/ansi_text.h"

namespace {

using stages::ConsultationMap;

TEST(ConsultationMapTest, TheFirstEntryOfACodeAnswersWhateverItsCase) {
  ConsultationMap map;
  map.Add("12", 1);
  map.Add("012", 2);  // another code than 12
  map.Add("12", 3);   // a later entry of a code already there
  map.Add("a7", 4);
  map.Add("A7", 5);
  map.Add(platform::Ansi("é1"), 6);
  map.Add("-3", 7);
  map.Add("1234567890123456789", 8);  // too long to be kept as a number

  EXPECT_EQ(map.Find("12"), 1);
  EXPECT_EQ(map.Find(12), 1);
  EXPECT_EQ(map.Find("012"), 2);
  EXPECT_EQ(map.Find("A7"), 4);
  EXPECT_EQ(map.Find(platform::Ansi("É1")), 6);
  EXPECT_EQ(map.Find(-3), 7);
  EXPECT_EQ(map.Find("1234567890123456789"), 8);
  EXPECT_EQ(map.Find("0012"), std::nullopt);
  EXPECT_EQ(map.Find(13), std::nullopt);
  EXPECT_EQ(map.Find(""), std::nullopt);
  EXPECT_EQ(map.Size(), 8u);

  map.Clear();
  EXPECT_EQ(map.Find("12"), std::nullopt);
  EXPECT_EQ(map.Size(), 0u);
}

}  // namespace
