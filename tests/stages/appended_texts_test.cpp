// The texts gathered in memory against the same pieces written one at a
// time, each appended to the text read back, as the stages did before they
// gathered them.
#include "stages/appended_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "stages/line_buffer.h"

namespace {

using stages::AppendedTexts;
using Joint = AppendedTexts::Joint;

// One piece appended to the text as stored, the way each joint does it.
std::string OneAtATime(Joint joint, const std::string& stored, const std::string& piece) {
  if (joint == Joint::kCr) return stored.empty() ? piece : stored + "\r" + piece;
  stages::LineBuffer memo;
  memo.Load(stored);
  memo.AppendLine(piece);
  return memo.Text();
}

std::map<int64_t, std::string> Taken(AppendedTexts& texts) {
  std::map<int64_t, std::string> written;
  texts.TakeEachChanged([&](int64_t row, const std::string& text, uint32_t) { written[row] = text; });
  return written;
}

TEST(AppendedTextsTest, GivesWhatWritingEachPieceAtOnceGives) {
  // Pieces made of the characters whose handling differs: CR, LF, CR LF,
  // text; stored texts likewise; rows met in any order.
  const std::vector<std::string> bits = {"a", "bc", "\r", "\n", "\r\n", " "};
  for (Joint joint : {Joint::kCr, Joint::kLineBuffer}) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
      AppendedTexts texts(joint);
      std::map<int64_t, std::string> expected;
      const auto text = [&](int parts) {
        std::string t;
        for (int i = 0; i < parts; ++i) t += bits[random() % bits.size()];
        return t;
      };
      for (int record = 0; record < 12; ++record) {
        const int64_t row = static_cast<int64_t>(random() % 4);
        if (!texts.Known(row)) {
          const std::string stored = random() % 3 == 0 ? text(3) : "";
          texts.Start(row, stored);
          expected[row] = stored;
        }
        const std::string piece = "p" + text(static_cast<int>(random() % 4));
        EXPECT_EQ(texts.With(row, piece), OneAtATime(joint, expected[row], piece));
        texts.Append(row, piece);
        expected[row] = OneAtATime(joint, expected[row], piece);
      }
      const std::map<int64_t, std::string> written = Taken(texts);
      for (const auto& [row, autres] : written) EXPECT_EQ(autres, expected.at(row)) << "row " << row;
      EXPECT_LE(written.size(), expected.size());
    }
  }
}

TEST(AppendedTextsTest, WritesOnlyRowsThatGrewSinceTheirLastWrite) {
  AppendedTexts texts(Joint::kLineBuffer);
  texts.Start(5, "");
  texts.Start(-3, "");  // an identifier outside the dense range
  texts.Start(2, "stored");
  texts.Append(5, "L1\rL2");
  texts.Append(5, "D");
  texts.Append(-3, "x");
  texts.Append(2, "y");
  texts.Written(2);
  std::vector<std::pair<int64_t, uint32_t>> order;
  std::map<int64_t, std::string> written;
  texts.TakeEachChanged([&](int64_t row, const std::string& text, uint32_t pieces) {
    order.emplace_back(row, pieces);
    written[row] = text;
  });
  EXPECT_EQ(order, (std::vector<std::pair<int64_t, uint32_t>>{{-3, 1}, {5, 2}}));
  EXPECT_EQ(written[5], "L1\r\nL2\r\nD\r\n");
  EXPECT_EQ(written[-3], "x\r\n");
  // Taken: nothing is left to write.
  EXPECT_TRUE(Taken(texts).empty());
  EXPECT_FALSE(texts.Known(5));
}

TEST(AppendedTextsTest, KeepsLargePiecesWhole) {
  AppendedTexts texts(Joint::kCr);
  const std::string large(3 << 20, 'x');
  texts.Append(1, "a");
  texts.Append(2, large);
  texts.Append(1, "b");
  texts.Append(2, "c");
  const std::map<int64_t, std::string> written = Taken(texts);
  EXPECT_EQ(written.at(1), "a\rb");
  EXPECT_EQ(written.at(2), large + "\rc");
}

}  // namespace
