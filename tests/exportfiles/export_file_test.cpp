/*
 * Tests the reader of semicolon-separated export files, in which one record may run over several
 * lines. Text goes to a temporary file, or comes from the small export in the test data, and is
 * read header first, because the number of header values is what tells the later reads when a
 * record is complete. Hand-written cases fix the joining rules. Random and malformed files are
 * then compared with a slower reference that shares the same expected results, and counting
 * records without keeping their values is held to the same boundaries as reading them.
 */
#include "exportfiles/export_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "exportfiles/record_values.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "tests/support/test_files.h"
#include "tools/reference/reference_split.h"

namespace exportfiles {
namespace {

using testing_support::TempFolder;
using testing_support::WriteBytes;
using Values = std::vector<std::string>;
using Records = std::vector<Values>;

const std::string kSmallExport = std::string(QN_TEST_DATA_DIR) + "/export-small/";

// The header, then every record of the file read by joining.
Records ReadJoined(const std::string& path,
                   size_t bufferSize = platform::TextFileReader::kDefaultBufferSize) {
  ExportFile file(path, bufferSize);
  // The header's slot exists before anything is read, so an empty file gives one empty record
  // rather than none.
  Records records(1);
  file.ReadHeader(records.front());
  Values values;
  while (!file.AtEnd()) {
    // The header's size is the number of values a record must reach: a line that falls short takes
    // in the next one.
    file.ReadExportRecord(values, records.front().size());
    records.push_back(values);
  }
  return records;
}

// The number of values of each record, and the line it began on, as
// SkipExportRecord gives them.
std::vector<std::pair<size_t, int64_t>> SkippedRecords(const std::string& path, size_t bufferSize) {
  ExportFile file(path, bufferSize);
  Values header;
  file.ReadHeader(header);
  std::vector<std::pair<size_t, int64_t>> records;
  while (!file.AtEnd()) {
    // Returns only a count, so the boundaries are checked through the pair of count and starting
    // line. RecordLine is asked after the call, since it then speaks of the record just passed.
    const size_t count = file.SkipExportRecord(header.size());
    records.emplace_back(count, file.RecordLine());
  }
  return records;
}

// The same pairs as SkippedRecords, obtained by really reading the values, so that the two lists
// can be compared directly.
std::vector<std::pair<size_t, int64_t>> ReadRecordSizes(const std::string& path, size_t bufferSize) {
  ExportFile file(path, bufferSize);
  Values header, values;
  file.ReadHeader(header);
  std::vector<std::pair<size_t, int64_t>> records;
  while (!file.AtEnd()) {
    file.ReadExportRecord(values, header.size());
    records.emplace_back(values.size(), file.RecordLine());
  }
  return records;
}

Records ReadJoinedBytes(const std::string& bytes) {
  TempFolder folder;
  WriteBytes(folder.File("f.txt"), bytes);
  // The records are complete, and the reader closed, before the folder goes out of scope.
  return ReadJoined(folder.File("f.txt"));
}

TEST(ExportFile, JoinsTheLinesOfAQuotedFieldWithOneCarriageReturn) {
  const Records records = ReadJoinedBytes(
      "A;B;C\r\n"
      "7;\"first line\r\n"
      "second line\";end\r\n"
      "8;x;y\r\n");
  EXPECT_EQ(records, (Records{{"A", "B", "C"}, {"7", "first line\rsecond line", "end"}, {"8", "x", "y"}}));
}

TEST(ExportFile, KeepsRecordsApartByTheirLines) {
  struct Case {
    const char* name;
    std::string bytes;
    Records records;  // header first
  };
  // Two conditions make a record take the next line: fewer values than the header, or a quote
  // still open in a column the header has. So "1;2" under A;B;C takes "3;4" and ends with four
  // values, and an empty line, having no value, melts into the record after it; at the end of the
  // file it stays as an empty record. An unclosed quoted value loses its last character, as if
  // that were the closing quote: "abc gives ab, and "x gives an empty value. Ctrl-Z drops the rest
  // of its own line only.
  const Case cases[] = {
      {"header only", "A;B\r\n", {{"A", "B"}}},
      {"empty file", "", {{}}},
      {"empty line between records", "A;B\r\n1;2\r\n\r\n3;4\r\n", {{"A", "B"}, {"1", "2"}, {"3", "4"}}},
      {"empty last value", "A;B;C\r\n1;2;\r\n3;4;5\r\n", {{"A", "B", "C"}, {"1", "2", ""}, {"3", "4", "5"}}},
      {"Ctrl-Z after the last line", "A;B\r\n1;2\r\n\x1A", {{"A", "B"}, {"1", "2"}}},
      {"Ctrl-Z inside a line", "A;B\r\n1;2\x1Ajunk;junk\r\n3;4\r\n", {{"A", "B"}, {"1", "2"}, {"3", "4"}}},
      {"Ctrl-Z cuts a line short", "A;B\r\n1\x1A;2\r\n3;4\r\n", {{"A", "B"}, {"1", "3", "4"}}},
      {"lone CR dropped", "A;B\r\n1;2\r3\r\n", {{"A", "B"}, {"1", "23"}}},
      {"no line end at the end", "A;B\r\n1;2", {{"A", "B"}, {"1", "2"}}},
      {"unclosed quote at the end", "A;B;C\r\n1;\"abc\r\n", {{"A", "B", "C"}, {"1", "ab"}}},
      {"short last record", "A;B;C\r\n1;2\r\n", {{"A", "B", "C"}, {"1", "2"}}},
      {"empty last line", "A;B\r\n1;2\r\n\r\n", {{"A", "B"}, {"1", "2"}, {}}},
      {"values beyond the header", "A\r\n1;2;3\r\n", {{"A"}, {"1", "2", "3"}}},
      {"a quote left open in the last column",
       "A;B\r\n1;\"x\r\ny;z\"\r\n2;w\r\n",
       {{"A", "B"}, {"1", "x\ry;z"}, {"2", "w"}}},
      {"a quote left open beyond the header joins nothing",
       "A;B\r\n1;2;\"x\r\n3;4\r\n",
       {{"A", "B"}, {"1", "2", ""}, {"3", "4"}}},
      {"a short record takes the next line",
       "A;B;C\r\n1;2\r\n3;4\r\n",
       {{"A", "B", "C"}, {"1", "2", "3", "4"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadJoinedBytes(c.bytes), c.records) << c.name;
  }
}

TEST(ExportFile, ReadsTheSmallExport) {
  const Records patients = ReadJoined(kSmallExport + "GLB PATIENT.txt");
  // The header and four patients.
  ASSERT_EQ(patients.size(), 5u);
  EXPECT_EQ(patients[0].size(), 10u);
  EXPECT_EQ(patients[1][4], "12, rue des Lilas\rB\xE2timent B");
  EXPECT_EQ(patients[1][9], "2");
  EXPECT_EQ(patients[2][1], "Lef\xE8vre");
  EXPECT_EQ(patients[2][4], "R\xE9sidence \"Les \xC9rables\"");
  EXPECT_EQ(patients[3], (Values{"3", "\x8Cuvray", "Ana\xEFs", "", "", "13001", "Marseille", "", "", ""}));
  // An empty line inside the quotes is kept, hence two carriage returns in a row, and the
  // semicolon there separates nothing.
  EXPECT_EQ(patients[4][4], "Appt 3\r\rEscalier C; porte gauche");
  EXPECT_EQ(patients[4][9], "3");

  const Records consultations = ReadJoined(kSmallExport + "CON CONSULTATION.txt");
  ASSERT_EQ(consultations.size(), 4u);  // the Ctrl-Z after the last line is no record
  // The literal is cut in two because a hexadecimal escape takes in every hex digit that follows:
  // the "c" of "che" would become part of \xE8.
  EXPECT_EQ(consultations[1][4], "Toux s\xE8" "che depuis 3 semaines.\rEFR : VEMS 85 %.");
  EXPECT_EQ(consultations[2][4], "Contr\xF4le ; pas de dyspn\xE9" "e");
  EXPECT_EQ(consultations[3], (Values{"102", "4", "1", "12/06/2004 14:15:00", ""}));
}

TEST(ExportFile, SingleLineReadingJoinsNothing) {
  ExportFile file(kSmallExport + "GLB PATIENT.txt");
  Values header, values;
  file.ReadHeader(header);
  file.ReadSingleLineRecord(values);
  // The address is quoted over two lines, so reading line by line cuts it: the first half loses
  // its last character for want of a closing quote, and the second keeps its quote as plain text.
  // The ten columns come out as 5 + 6 = 11 values.
  EXPECT_EQ(values, (Values{"1", "Dupont", "Jean", "15/03/1950 00:00:00", "12, rue des Lila"}));
  file.ReadSingleLineRecord(values);
  EXPECT_EQ(values, (Values{"B\xE2timent B\"", "75012", "Paris", "01.23.45.67.89",
                            "1 50 03 75 012 345 67", "2"}));

  // No value spans lines here, so single-line reading gives whole records, including the empty
  // last value.
  ExportFile users(kSmallExport + "GLB MEDECIN.txt");
  users.ReadHeader(header);
  Records records;
  while (!users.AtEnd()) {
    users.ReadSingleLineRecord(values);
    records.push_back(values);
  }
  EXPECT_EQ(records, (Records{{"1", "Martin", "H\xE9l\xE8ne", "12"},
                              {"2", "B\xE9rard", "Fran\xE7ois", ""},
                              {"3", "L'H\xF4te", "Jean-No\xEBl", "7"}}));
}

TEST(ExportFile, AShortRecordIsNeverReadBeyondItsValues) {
  const Values values = {"1", "2"};
  EXPECT_EQ(ValueAt(values, 1), "2");
  try {
    // Indexes start at 0, so 2 is the first one past two values, and the message carries the index
    // asked for.
    ValueAt(values, 2);
    FAIL() << "no error raised";
  } catch (const platform::ListIndexError& error) {
    EXPECT_STREQ(error.what(), "Index de liste hors limites (2)");
  }
  EXPECT_THROW(ValueAt(Values{}, 0), platform::ListIndexError);
}

TEST(ExportFile, OpensAFileOfAnotherLetterCaseAndReportsAMissingOne) {
  TempFolder folder;
  // The name on disk ends in .TXT and is asked for as .txt, which on a case-sensitive file system
  // works only if the reader looks for the other spelling.
  WriteBytes(folder.File("GLB PATIENT.TXT"), "A\r\n1\r\n");
  EXPECT_EQ(ReadJoined(folder.File("GLB PATIENT.txt")), (Records{{"A"}, {"1"}}));
  try {
    ExportFile file(folder.File("GLB MEDECIN.txt"));
    FAIL() << "no error raised";
  } catch (const platform::FileError& error) {
    // The message gives the path as the caller wrote it.
    EXPECT_EQ(error.what(), "Fichier introuvable : " + folder.File("GLB MEDECIN.txt"));
  }
}

// Random files of short lines rich in quotes, separators, blanks, line ends
// and Ctrl-Z: joining line by line must give exactly what splitting the whole
// record text again after every line gives; skipping the records (as the
// run counts them) must join the same lines and count the same values.
TEST(ExportFile, JoiningAgreesWithSplittingTheWholeRecordAgain) {
  // Repeated entries weigh the draw: separators and quotes each come up 3 times in 15. The array
  // is not a string, so its size counts exactly these entries, the final NUL included.
  static const char kAlphabet[] = {'a', 'b', ' ', ';', ';', ';', '"', '"', '"', '\r', '\n', '\n', '\t', '\x1A', '\0'};
  // The fixed seed gives the same files on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 1);
  std::uniform_int_distribution<size_t> length(0, 300);
  TempFolder folder;
  const std::string path = folder.File("random.txt");
  for (int round = 0; round < 5000; ++round) {
    std::string bytes = "A;B;C\r\n";
    for (size_t n = length(random); n > 0; --n) bytes += kAlphabet[pick(random)];
    WriteBytes(path, bytes);
    // Sizes run from 1 to 8 and start over: round 0 reads one byte at a time, round 7 eight, round
    // 8 one again.
    const size_t bufferSize = 1 + round % 8;  // line ends on the buffer's edges
    ASSERT_EQ(ReadJoined(path, bufferSize), reference::ReadJoined(path))
        << testing::PrintToString(bytes);
    // Depends on the check above: reading is first shown to agree with the reference, then serves
    // as the measure for skipping.
    ASSERT_EQ(SkippedRecords(path, bufferSize), ReadRecordSizes(path, bufferSize))
        << testing::PrintToString(bytes);
  }
}

TEST(ExportFile, MalformedExportsNeverBreakTheReader) {
  TempFolder folder;
  const std::string path = folder.File("bad.txt");

  // A line of 10 MB.
  std::string hugeLine(10 * 1024 * 1024, 'x');
  // The first separator lands at position 0, so the record begins with an empty value. With 2559
  // separators in the line, 2560 values are expected.
  for (size_t i = 0; i < hugeLine.size(); i += 4099) hugeLine[i] = ';';
  WriteBytes(path, "A;B\r\n" + hugeLine + "\r\n1;2\r\n");
  Records records = ReadJoined(path);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].size(), std::count(hugeLine.begin(), hugeLine.end(), ';') + 1u);
  EXPECT_EQ(records[2], (Values{"1", "2"}));

  // A quote opened at the start and never closed: everything after it is one value.
  std::string unclosed = "A;B;C\r\n1;\"";
  // The ";x" of each line stays inside the open quote, so the record ends with two values although
  // the header has three. Splitting the whole text again after each of the 200,000 lines would
  // take time growing with the square of their number.
  for (int i = 0; i < 200000; ++i) unclosed += "line " + std::to_string(i) + ";x\r\n";
  WriteBytes(path, unclosed);
  records = ReadJoined(path);
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(records[1].size(), 2u);
  EXPECT_EQ(records[1][1].substr(0, 12), "line 0;x\rlin");

  // Binary garbage.
  std::mt19937 random(11);
  std::string garbage = "A;B;C;D\r\n";
  // The cast keeps the low byte of each draw, so quotes, line ends, NUL and Ctrl-Z all turn up;
  // the expected records can only come from the reference.
  for (int i = 0; i < 2000000; ++i) garbage += static_cast<char>(random());
  WriteBytes(path, garbage);
  records = ReadJoined(path);
  EXPECT_EQ(records, reference::ReadJoined(path));
}

}  // namespace
}  // namespace exportfiles
