// An export file read ahead on a thread of its own against the same file
// read in line: the same records, lines, numbers and ends, the same error
// raised by the same call at the same record, and a reading stopped
// part-way that keeps what it told.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "exportfiles/export_file.h"
#include "platform/env.h"
#include "tests/platform/faulty_env.h"
#include "tests/support/test_files.h"

namespace exportfiles {
namespace {

using testing_support::TempFolder;
using testing_support::WriteBytes;

// What a stage meets reading the file as ReadStageRecord does, step by
// step, up to the end or the first error.
std::vector<std::string> Trace(const std::string& path, size_t bufferSize, bool ahead) {
  std::vector<std::string> trace;
  std::vector<std::string> values;
  std::string call = "open";
  try {
    ExportFile file(path, bufferSize);
    std::vector<std::string> header;
    call = "header";
    file.ReadHeader(header);
    if (ahead) file.ReadAhead(header.size());
    for (;;) {
      call = "AtEnd";
      if (file.AtEnd()) break;
      call = "ReadExportRecord";
      file.ReadExportRecord(values, header.size());
      std::string step = "line " + std::to_string(file.RecordLine()) + " #" + std::to_string(file.RecordsRead());
      for (const std::string& value : values) step += "|" + value;
      trace.push_back(step);
      call = "AtEnd after an empty record";
      if (values.empty() && file.AtEnd()) break;
    }
    trace.push_back("end at line " + std::to_string(file.RecordLine()));
  } catch (const std::exception& error) {
    trace.push_back(call + ": " + error.what());
  }
  return trace;
}

// Records of every shape, enough of them for many blocks, one value larger
// than a block.
std::string ManyRecords() {
  std::string bytes = "A;B;C\r\n";
  for (int i = 0; i < 3000; ++i) {
    bytes += std::to_string(i) + ";\"line\r\nbroken\";" + (i % 7 == 0 ? "" : "x") + "\r\n";
    if (i % 500 == 0) bytes += "\r\n";
    if (i == 1500) bytes += "big;" + std::string(3 << 20, 'v') + ";end\r\n";
  }
  return bytes + "\x1A";
}

TEST(RecordsAhead, GiveWhatReadingInLineGives) {
  TempFolder folder;
  const std::string path = folder.File("f.txt");
  const std::vector<std::string> files = {"",
                                          "A;B\r\n",
                                          "A;B\r\n1;2\r\n\r\n",
                                          "A;B;C\r\n1;\"abc\r\n",
                                          "A;B\r\n1;2\r\n\x1A"
                                          "3;4\r\n",
                                          ManyRecords()};
  for (const std::string& bytes : files) {
    WriteBytes(path, bytes);
    EXPECT_EQ(Trace(path, 64 * 1024, true), Trace(path, 64 * 1024, false)) << bytes.substr(0, 40);
  }
  // Random texts of the characters that matter, line ends on the buffer's edges.
  static const char kAlphabet[] = {'a', ' ', ';', ';', '"', '"', '\r', '\n', '\n', '\x1A'};
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = "A;B;C\r\n";
    for (size_t n = random() % 400; n > 0; --n) bytes += kAlphabet[random() % sizeof kAlphabet];
    WriteBytes(path, bytes);
    const size_t bufferSize = 1 + round % 8;
    ASSERT_EQ(Trace(path, bufferSize, true), Trace(path, bufferSize, false)) << testing::PrintToString(bytes);
  }
}

// A read of the file that fails, at every read in turn: the records before
// it come, then the error from the call that reads in line meets it.
TEST(RecordsAhead, AReadThatFailsIsRaisedWhereReadingInLineRaisesIt) {
  TempFolder folder;
  const std::string path = folder.File("f.txt");
  WriteBytes(path, ManyRecords().substr(0, 20000));
  using Fault = testing_support::FaultyEnv::Fault;
  const auto traced = [&](testing_support::FaultyEnv& disk, bool ahead) {
    disk.LimitTo({path});
    const platform::ScopedEnv scope(disk);
    return Trace(path, 1024, ahead);
  };
  testing_support::FaultyEnv counting;
  traced(counting, false);
  ASSERT_GT(counting.Calls(), 5);
  for (int64_t n = 1; n <= counting.Calls(); ++n) {
    SCOPED_TRACE(n);
    testing_support::FaultyEnv inLine(Fault::FailCall, n);
    testing_support::FaultyEnv ahead(Fault::FailCall, n);
    const std::vector<std::string> expected = traced(inLine, false);
    ASSERT_EQ(traced(ahead, true), expected);
    EXPECT_NE(expected.back().find("Erreur E/S"), std::string::npos) << expected.back();
  }
}

// Stopped part-way (the run ends on another error): the file tells the
// last record taken, and nothing is left reading.
TEST(RecordsAhead, AReadingStoppedPartWayKeepsWhatItTold) {
  TempFolder folder;
  const std::string path = folder.File("f.txt");
  WriteBytes(path, ManyRecords());
  for (const bool closed : {false, true}) {
    ExportFile file(path);
    std::vector<std::string> header, values;
    file.ReadHeader(header);
    file.ReadAhead(header.size());
    for (int i = 0; i < 3; ++i) {
      ASSERT_FALSE(file.AtEnd());
      file.ReadExportRecord(values, header.size());
    }
    if (closed) {
      file.Close();
    } else {
      file.StopReadingAhead();
    }
    EXPECT_EQ(file.RecordsRead(), 3);
    EXPECT_EQ(file.RecordLine(), 7);  // the empty line 4 begins the second
    EXPECT_EQ(values, (std::vector<std::string>{"2", "line\rbroken", "x"}));
    EXPECT_EQ(file.IsOpen(), !closed);
    EXPECT_THROW(file.SkipExportRecord(header.size()), std::logic_error);
  }
  // Destroyed with the thread waiting for room: it ends with the file.
  ExportFile file(path);
  std::vector<std::string> header;
  file.ReadHeader(header);
  file.ReadAhead(header.size());
  EXPECT_FALSE(file.AtEnd());
}

}  // namespace
}  // namespace exportfiles
