// The letters' documents copied ahead on their own thread, against the
// letters stage's way of taking them: what it is handed, what stays in the
// document folder once it is done.
#include "stages/letter_copies_ahead.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::map<std::string, std::string> FilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden)) {
    std::ifstream in(folder + name.toStdString(), std::ios::binary);
    files[name.toStdString()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class LetterCopiesAheadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("Courrier");
    QDir(dir_.path()).mkpath("Letters");
    for (const char* name : {"A", "B", "C", "D"}) WriteFile(Letters() + "Doc " + name + ".RTF", name);
    // Numbered 1, none (no such document), 2, 3 and 4.
    WriteFile(exportFile_,
              "CODE COURRIER GENERE;NOM FICHIER\r\n1;Doc A\r\n2;Absent\r\n3;Doc B\r\n4;Doc C\r\n5;Doc D\r\n");
  }

  std::string Letters() const { return dir_.path().toStdString() + "/Courrier/"; }
  std::string Documents() const { return dir_.path().toStdString() + "/Letters/"; }
  std::string Source(const char* name) const { return Letters() + "Doc " + name + ".RTF"; }

  QTemporaryDir dir_;
  const std::string exportFile_ = dir_.path().toStdString() + "/COU COURRIER GENERE.txt";
};

// The stage's letters in order (record, id, document), whether it takes
// each copy, and the folder once done, the stage's own copies left out.
TEST_F(LetterCopiesAheadTest, TheStageTakesOnlyWhatItWouldHaveCopied) {
  struct Letter {
    int record;
    int id;
    const char* document;
    bool taken;
  };
  const struct {
    const char* what;
    std::vector<Letter> letters;
    std::map<std::string, std::string> left;
  } cases[] = {
      {"every letter imported",
       {{1, 1, "A", true}, {3, 2, "B", true}, {4, 3, "C", true}, {5, 4, "D", true}},
       {{"LET1.HED", "A"}, {"LET2.HED", "B"}, {"LET3.HED", "C"}, {"LET4.HED", "D"}, {"LET9.HED", "earlier"}}},
      // Record 3's row refused: record 4 takes number 2, where the thread
      // put B; from there on the stage copies itself.
      {"a row refused",
       {{1, 1, "A", true}, {3, 2, "B", true}, {4, 2, "C", false}, {5, 3, "D", false}},
       {{"LET1.HED", "A"}, {"LET2.HED", "B"}, {"LET9.HED", "earlier"}}},
      {"the run ends before the letters", {}, {{"LET9.HED", "earlier"}}},
      {"the run ends after the first", {{1, 1, "A", true}}, {{"LET1.HED", "A"}, {"LET9.HED", "earlier"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(QString::fromStdString(Documents())).removeRecursively();
    QDir().mkpath(QString::fromStdString(Documents()));
    WriteFile(Documents() + "LET9.HED", "earlier");
    {
      stages::LetterCopiesAhead copies(exportFile_, Letters(), Documents());
      for (const Letter& letter : c.letters) {
        EXPECT_EQ(copies.TakeCopy(letter.record, letter.id, Source(letter.document), Documents()), letter.taken)
            << letter.record;
      }
      // A taken copy is the stage's: the end leaves it, as it removes the others.
    }
    EXPECT_EQ(FilesIn(Documents()), c.left);
  }
}

// A file that is there already is never replaced ahead of its letter, and
// nothing is taken from another folder than the thread's.
TEST_F(LetterCopiesAheadTest, WhatIsNotCopiedAheadIsLeftToTheStage) {
  WriteFile(Documents() + "LET2.HED", "earlier");
  stages::LetterCopiesAhead copies(exportFile_, Letters(), Documents());
  EXPECT_TRUE(copies.TakeCopy(1, 1, Source("A"), Documents()));
  EXPECT_FALSE(copies.TakeCopy(3, 2, Source("B"), Documents()));
  EXPECT_EQ(FilesIn(Documents())["LET2.HED"], "earlier");
  EXPECT_TRUE(copies.TakeCopy(4, 3, Source("C"), Documents()));
  EXPECT_FALSE(copies.TakeCopy(6, 5, Source("D"), Documents()));  // beyond the file
  copies.Finish();
  EXPECT_EQ(FilesIn(Documents()),
            (std::map<std::string, std::string>{{"LET1.HED", "A"}, {"LET2.HED", "earlier"}, {"LET3.HED", "C"}}));
}

// The base folder changed during the run: the copies made in the former
// one go, none is taken.
TEST_F(LetterCopiesAheadTest, AnotherDocumentFolderTakesNothing) {
  const std::string other = Documents() + "autre/";
  QDir().mkpath(QString::fromStdString(other));
  stages::LetterCopiesAhead copies(exportFile_, Letters(), Documents());
  EXPECT_FALSE(copies.TakeCopy(1, 1, Source("A"), other));
  EXPECT_FALSE(copies.TakeCopy(3, 2, Source("B"), Documents()));
  copies.Finish();
  EXPECT_TRUE(FilesIn(Documents()).empty());
}

}  // namespace
