/*
 * Checks a lookup that finds the first record of a semicolon-separated file holding a given code
 * and answers with that record's label, or "inconnu" when no record matches. Each test writes its
 * files into a temporary folder of its own and queries one lookup object that keeps what it has
 * read between calls. The hand-written tests each pin down one behaviour, such as exact
 * comparison, short records or rereading after a change. The last test generates files and
 * compares every answer or error with a plain scan from the first record.
 */
#include "exportfiles/reference_lookup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "exportfiles/export_file.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"

namespace exportfiles {
namespace {

using platform::Ansi;

class ReferenceLookupTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_.path().toStdString(); }

  // Writes the lines with CR LF ends; text is given in Windows-1252.
  void Write(const std::string& name, const std::vector<std::string>& lines) {
    // Binary mode keeps the CR LF written below from being translated again on Windows, and
    // truncation lets a test replace a file by writing the same name.
    std::ofstream out(Folder() + "/" + name, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
  }

  // The calls of a test share one lookup object, so a later call may be answered from what an
  // earlier one read.
  std::string Lookup(const std::string& file, const std::string& code,
                     const std::string& codeColumn = "CODE FONCTION",
                     const std::string& labelColumn = "LIBELLE") {
    return lookup_.LookupLabel(Folder(), file, codeColumn, code, labelColumn);
  }

  QTemporaryDir dir_;
  ReferenceLookup lookup_;
};

TEST_F(ReferenceLookupTest, AnswersLikeAScanOfTheFile) {
  Write("REF FONCTION.txt", {"CODE FONCTION;LIBELLE;AUTRE",
                             "1;Cardiologue;x",
                             Ansi("01;Zéro un;x"),
                             "abc;minuscules;x",
                             "ABC;majuscules;x",
                             "1;Doublon;x",
                             Ansi("7 ;Blanc derrière;x"),
                             ";Sans code;x",
                             "8;;x",
                             "\"9\";\"Guillemets; point-virgule\";x"});
  struct Case {
    std::string code;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"1", "Cardiologue"},            // the first of two records wins
      {"01", Ansi("Zéro un")},         // values compared exactly
      {"abc", "minuscules"},
      {"ABC", "majuscules"},
      {"7 ", Ansi("Blanc derrière")},  // no trimming...
      {"7", "inconnu"},                // ...either way
      {"", "inconnu"},                 // an empty code never matches
      {"8", ""},                       // the record's own label, empty
      {"9", "Guillemets; point-virgule"},
      {"42", "inconnu"},
      {"x", "inconnu"},                // third column is not the code column
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lookup("REF FONCTION.txt", c.code), c.label) << "code '" << c.code << "'";
  }
}

// The headers are in lower case and the names asked for in upper case. Upper-casing only the
// unaccented letters would leave "é" unlike "É", and no column would be found.
TEST_F(ReferenceLookupTest, ColumnNamesAreUpperCasedWithAccents) {
  Write("ANT ANTECEDENT.txt", {Ansi("libellé;code antécédent"), "Asthme;3", Ansi("Œdème;4")});
  EXPECT_EQ(Lookup("ANT ANTECEDENT.txt", "4", Ansi("CODE ANTÉCÉDENT"), Ansi("LIBELLÉ")),
            Ansi("Œdème"));
  // The label column standing before the code column still gives the label
  // of the record that holds the code.
  EXPECT_EQ(Lookup("ANT ANTECEDENT.txt", "3", Ansi("CODE ANTÉCÉDENT"), Ansi("LIBELLÉ")),
            "Asthme");
}

// LIBELLE stands at indexes 2 and 3. The activity file skips index 2, so code 1 gives the value at
// index 3; under the other name, the same lines give the one at index 2.
TEST_F(ReferenceLookupTest, ThirdColumnOfTheActivityFileIsNeverExamined) {
  const std::vector<std::string> lines = {"CODE TYPE ACTIVITE;AUTRE;LIBELLE;LIBELLE",
                                          Ansi("1;a;Ignoré;Salarié"),
                                          "2;b;Seul"};
  Write("REF TYPE ACTIVITE.txt", lines);
  Write("REF TYPE PROFESSION.txt", lines);
  const std::string code = "CODE TYPE ACTIVITE";
  EXPECT_EQ(Lookup("REF TYPE ACTIVITE.txt", "1", code), Ansi("Salarié"));
  // Record 2 lacks the fourth value: the scan for it fails there.
  EXPECT_THROW(Lookup("REF TYPE ACTIVITE.txt", "2", code), platform::ListIndexError);
  EXPECT_EQ(Lookup("REF TYPE PROFESSION.txt", "1", code), Ansi("Ignoré"));
  // The label is found at index 2, before the missing fourth value is needed, so the record that
  // raised above gives an answer here.
  EXPECT_EQ(Lookup("REF TYPE PROFESSION.txt", "2", code), "Seul");
}

// A short record spoils only the lookups that have to pass it: code 1 stands before the empty line
// and is answered, while 3 and 99 reach it and raise, even though 99 would otherwise be "inconnu".
TEST_F(ReferenceLookupTest, ShortRecordBeforeTheMatchRaises) {
  Write("REF FONCTION.txt", {"CODE FONCTION;LIBELLE", "1;Un", "", "3;Trois", "4"});
  EXPECT_EQ(Lookup("REF FONCTION.txt", "1"), "Un");
  try {
    Lookup("REF FONCTION.txt", "3");
    FAIL() << "the empty line must raise";
  } catch (const platform::ListIndexError& e) {
    EXPECT_NE(std::string(e.what()).find("Index de liste hors limites (0)"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("ligne 3 de \"REF FONCTION.txt\""), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(Lookup("REF FONCTION.txt", "99"), platform::ListIndexError);
}

TEST_F(ReferenceLookupTest, MissingFileRaisesTheFileError) {
  EXPECT_THROW(Lookup("REF FONCTION.txt", "1"), platform::FileError);
}

TEST_F(ReferenceLookupTest, ReadsAFileOnceAndAgainWhenItChanges) {
  Write("REF FONCTION.txt", {"CODE FONCTION;LIBELLE", "1;Un", "2;Deux"});
  EXPECT_EQ(Lookup("REF FONCTION.txt", "1"), "Un");
  EXPECT_EQ(Lookup("REF FONCTION.txt", "2"), "Deux");
  EXPECT_EQ(Lookup("REF FONCTION.txt", "1"), "Un");
  EXPECT_EQ(lookup_.FilesRead(), 1);

  // Same size, another modification time: trusted until the files are
  // checked again (a stage's start), then read again.
  Write("REF FONCTION.txt", {"CODE FONCTION;LIBELLE", "1;Uno", "2;Deux"});
  // The time is set explicitly because two writes in quick succession may get the same timestamp
  // from the file system.
  std::filesystem::last_write_time(Folder() + "/REF FONCTION.txt",
                                   std::filesystem::file_time_type::clock::now() +
                                       std::chrono::seconds(5));
  EXPECT_EQ(Lookup("REF FONCTION.txt", "1"), "Un");
  lookup_.CheckFilesAgain();
  EXPECT_EQ(Lookup("REF FONCTION.txt", "1"), "Uno");
  EXPECT_EQ(lookup_.FilesRead(), 2);

  // Unchanged: checked, not read.
  lookup_.CheckFilesAgain();
  EXPECT_EQ(Lookup("REF FONCTION.txt", "2"), "Deux");
  EXPECT_EQ(lookup_.FilesRead(), 2);

  // Another size.
  Write("REF FONCTION.txt", {"CODE FONCTION;LIBELLE", "1;Un autre"});
  lookup_.CheckFilesAgain();
  // Code 2 is gone from the new content, so a record kept from the earlier reading must not
  // answer.
  EXPECT_EQ(Lookup("REF FONCTION.txt", "2"), "inconnu");
  EXPECT_EQ(lookup_.FilesRead(), 3);
}

// The lookup as one reading of the file would answer it, record after
// record, with nothing kept: what the index must give for every code.
struct RaisedAt {
  size_t record;
  // Index, from 0, of the first examined column for which the record has no value.
  size_t position;
};
using ScanResult = std::variant<std::string, RaisedAt>;

// The column names must come in upper case, since only the header is converted here; codes are
// compared as they stand.
ScanResult ScanLabel(const std::string& path, const std::string& fileName,
                     const std::string& codeColumn, const std::string& codeValue,
                     const std::string& labelColumn) {
  ExportFile file(path);
  std::vector<std::string> header, values;
  file.ReadHeader(header);
  for (std::string& name : header) name = platform::UpperLocale(name);
  const bool activity = fileName == "REF TYPE ACTIVITE.txt";
  for (size_t record = 0; !file.AtEnd(); ++record) {
    file.ReadSingleLineRecord(values);
    bool matched = false;
    for (size_t i = 0; i < header.size(); ++i) {
      if (activity && i == 2) continue;
      // Tested after the skip above, so an activity record of two values under three columns does
      // not raise.
      if (i >= values.size()) return RaisedAt{record, i};
      // An empty value can neither match an empty code nor serve as the label, which leaves a
      // later label column the chance to give it.
      if (values[i].empty()) continue;
      if (header[i] == codeColumn && values[i] == codeValue) matched = true;
      // Returning here leaves the rest of the record unexamined. With columns CODE, LIBELLE, AUTRE
      // and the record "1;Un", code 1 gives "Un", while code 2 goes on and raises at position 2.
      if (header[i] == labelColumn && matched) return values[i];
    }
    if (matched) {  // the label column stands before the code, or is empty
      // The first pass has already returned if an examined column had no value, so values[i] is
      // within range here.
      for (size_t i = 0; i < header.size(); ++i) {
        if (activity && i == 2) continue;
        if (header[i] == labelColumn && !values[i].empty()) return values[i];
      }
      return std::string();
    }
  }
  return std::string("inconnu");
}

TEST_F(ReferenceLookupTest, IndexGivesWhatAFullScanGives) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 random(20240611);
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  // Names are drawn with repetition, and "code" and "Libelle" become CODE and LIBELLE once
  // upper-cased, so a header may hold several code or label columns, or none.
  const std::vector<std::string> names = {"CODE", "code", "LIBELLE", "Libelle", "AUTRE"};
  const std::vector<std::string> codes = {"1", "01", "2", "abc", "ABC", " 3", ""};
  const std::vector<std::string> files = {"REF TYPE ACTIVITE.txt", "REF FONCTION.txt"};
  int raised = 0, found = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string fileName = pick(files);
    const size_t columns = std::uniform_int_distribution<size_t>(0, 5)(random);
    std::vector<std::string> lines;
    std::string header;
    for (size_t c = 0; c < columns; ++c) header += (c ? ";" : "") + pick(names);
    lines.push_back(header);
    const int records = std::uniform_int_distribution<int>(0, 12)(random);
    for (int r = 0; r < records; ++r) {
      // Mostly whole records, sometimes short ones, an empty line included.
      size_t count = columns;
      // About one record in ten draws its length afresh; the draw may still give the full length.
      if (std::uniform_int_distribution<int>(0, 9)(random) == 0)
        count = std::uniform_int_distribution<size_t>(0, columns)(random);
      std::string line;
      for (size_t c = 0; c < count; ++c) {
        // Half the values carry the record's number, which shows in a failure which record the
        // label came from and lets "L0" be found as a code.
        const std::string value =
            std::uniform_int_distribution<int>(0, 1)(random) ? pick(codes) : "L" + std::to_string(r);
        // With every value quoted, a single empty value is written as two quotes; only a record
        // without values gives an empty line.
        line += (c ? ";\"" : "\"") + value + "\"";
      }
      lines.push_back(line);
    }
    Write(fileName, lines);
    // The rounds reuse two file names, and the lookup trusts what it has read until told
    // otherwise, so without this a round could be answered from an earlier file.
    lookup_.Clear();
    const std::string path = Folder() + "/" + fileName;
    for (const char* code : {"1", "01", "2", "abc", "ABC", " 3", "", "L0", "none"}) {
      const ScanResult expected = ScanLabel(path, fileName, "CODE", code, "LIBELLE");
      try {
        const std::string label = lookup_.LookupLabel(Folder(), fileName, "CODE", code, "LIBELLE");
        // Fails when the index gives a label where the scan met a short record; the catch below
        // covers the opposite case.
        ASSERT_TRUE(std::holds_alternative<std::string>(expected))
            << "round " << round << " code '" << code << "' gave '" << label << "'";
        EXPECT_EQ(label, std::get<std::string>(expected)) << "round " << round << " code '" << code << "'";
        found += label != "inconnu";
      } catch (const platform::ListIndexError& e) {
        ASSERT_TRUE(std::holds_alternative<RaisedAt>(expected))
            << "round " << round << " code '" << code << "' raised " << e.what();
        const RaisedAt& where = std::get<RaisedAt>(expected);
        const std::string at = "(" + std::to_string(where.position) + ") : la ligne " +
                               std::to_string(where.record + 2) + " ";
        EXPECT_NE(std::string(e.what()).find(at), std::string::npos)
            << "round " << round << ": " << e.what();
        ++raised;
      }
    }
  }
  // The generated files exercise both outcomes.
  EXPECT_GT(raised, 50);
  // Empty labels count as found too; only "inconnu" does not.
  EXPECT_GT(found, 200);
}

}  // namespace
}  // namespace exportfiles
