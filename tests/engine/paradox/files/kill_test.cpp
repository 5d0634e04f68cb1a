// A writer killed (SIGKILL) at points spread over a run of appends, edits
// and deletes leaves tables that every reader reads: between two changes
// they agree by an independent check of their bytes and in pxlib; in the
// middle of one, the next opening (a writer's or a reader's) repairs them,
// says so, and leaves the tables as the run had them after one of its
// steps. The child program (kill_child.cpp) kills itself at a given point
// of writing, so that nothing here depends on timing.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_set>

#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/paradox/files/repair_notice.h"
#include "engine/paradox/files/table_dump.h"
#include "engine/paradox/files/write_journal.h"
#include "kill_workload.h"
#include "table_checker.h"
#include "tests/support/pxlib_reader.h"
#include "tests/support/test_files.h"

namespace engine::paradox {
namespace {

using namespace testing;
using testing_support::PxlibTable;
using testing_support::ReadWithPxlib;
using testing_support::TempFolder;

// Places spread over the run, and at each a few points in a row, so that
// the kills meet every write of the changes there (a change passes about a
// dozen points).
constexpr int kPlaces = 20;
constexpr int kPointsPerPlace = 6;

struct ChildEnd {
  bool killed = false;
  int exitCode = -1;
  std::string output;
};

pid_t StartChild(const std::string& folder, long killAt, bool more, int output) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(output, STDOUT_FILENO);
    const std::string at = std::to_string(killAt);
    ::execl(QN_KILL_CHILD, QN_KILL_CHILD, folder.c_str(), at.c_str(), more ? "more" : "once", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

ChildEnd RunChild(const std::string& folder, long killAt) {
  int pipeEnds[2];
  EXPECT_EQ(::pipe(pipeEnds), 0);
  const pid_t pid = StartChild(folder, killAt, false, pipeEnds[1]);
  ::close(pipeEnds[1]);
  ChildEnd end;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) end.output.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return end;
}

// What both tables hold, as one text: rows in table order.
std::string StateOf(const KillModel& model) {
  std::ostringstream text;
  for (const auto& [id, row] : model.keyed) text << row.id << '|' << row.group << '|' << row.name << '|' << row.note << '\n';
  text << "--\n";
  for (const PlainRow& row : model.plain) text << row.number << '|' << row.text << '\n';
  return text.str();
}

std::string Text(const Value& value) { return value.IsNull() ? std::string() : value.text(); }
int Integer(const Value& value) { return value.kind() == Value::Kind::Integer ? static_cast<int>(value.integer()) : -1; }

// The same text from the files, by pxlib through each .PX; every row's
// control value checked on the way.
std::string StateOfFiles(const TempFolder& folder) {
  std::ostringstream text;
  const PxlibTable keyed = ReadWithPxlib(folder.File("KEYED.DB"), folder.File("KEYED.MB"), folder.File("KEYED.PX"));
  EXPECT_EQ(keyed.errors, "");
  for (const auto& row : keyed.rows) {
    const KeyedRow read{Integer(row[0]), Integer(row[1]), Text(row[2]), Text(row[3])};
    EXPECT_EQ(row[4], Value::Integer(read.Control())) << "KEYED " << read.id << " half written";
    text << read.id << '|' << read.group << '|' << read.name << '|' << read.note << '\n';
  }
  text << "--\n";
  const PxlibTable plain = ReadWithPxlib(folder.File("PLAIN.DB"));
  EXPECT_EQ(plain.errors, "");
  for (const auto& row : plain.rows) {
    const PlainRow read{Integer(row[0]), Text(row[1])};
    EXPECT_EQ(row[2], Value::Integer(read.Control())) << "PLAIN " << read.number << " half written";
    text << read.number << '|' << read.text << '\n';
  }
  return text.str();
}

std::vector<std::string> FilesProblems(const TempFolder& folder) {
  std::vector<std::string> problems = CheckTableFiles(folder.File("KEYED.DB"), 4, folder.File("KEYED.PX")).problems;
  for (std::string& problem : CheckTableFiles(folder.File("PLAIN.DB"), 0).problems)
    problems.push_back("PLAIN: " + problem);
  return problems;
}

bool ChangeUnderWay(const std::string& dbPath) {
  const auto journal = WriteJournal::Read(dbPath, "T");
  return journal && journal->UnderWay();
}

bool IndexBehind(const std::string& dbPath) {
  const auto journal = WriteJournal::Read(dbPath, "T");
  return journal && !journal->UnderWay() && journal->indexBehind;
}

std::vector<std::string> notices;
void KeepNotice(const std::string& message) { notices.push_back(message); }

class KilledWriter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    KillModel model;
    states_.insert(std::hash<std::string>()(StateOf(model)));
    for (const KillStep& step : KillSteps()) {
      model.Apply(step);
      states_.insert(std::hash<std::string>()(StateOf(model)));
    }
    lastState_ = StateOf(model);
  }

  static bool IsAStateOfTheRun(const std::string& state) {
    return states_.count(std::hash<std::string>()(state)) > 0;
  }

  void SetUp() override { previousHandler_ = SetRepairNoticeHandler(KeepNotice); }
  void TearDown() override {
    SetRepairNoticeHandler(previousHandler_);
    notices.clear();
  }

  static std::unordered_set<size_t> states_;  // hashes of the tables' text after each step
  static std::string lastState_;
  RepairNoticeHandler previousHandler_ = nullptr;
};

std::unordered_set<size_t> KilledWriter::states_;
std::string KilledWriter::lastState_;

TEST_F(KilledWriter, EveryKillLeavesTablesThatRepairToAStepOfTheRun) {
  TempFolder whole;
  const ChildEnd full = RunChild(whole.Path(), 0);
  ASSERT_EQ(full.exitCode, 0);
  long points = 0;
  ASSERT_EQ(std::sscanf(full.output.c_str(), "writes %ld", &points), 1) << full.output;
  EXPECT_EQ(FilesProblems(whole), std::vector<std::string>{});
  EXPECT_EQ(StateOfFiles(whole), lastState_);
  EXPECT_FALSE(std::filesystem::exists(whole.File("KEYED.DB.qnj")));

  int repaired = 0, indexLeftBehind = 0;
  for (int k = 0; k < kPlaces * kPointsPerPlace; ++k) {
    const long killAt = points * (k / kPointsPerPlace + 1) / (kPlaces + 1) + k % kPointsPerPlace;
    SCOPED_TRACE("killed at point " + std::to_string(killAt) + " of " + std::to_string(points));
    TempFolder folder;
    ASSERT_TRUE(RunChild(folder.Path(), killAt).killed);
    const bool underWay = ChangeUnderWay(folder.File("KEYED.DB")) || ChangeUnderWay(folder.File("PLAIN.DB"));
    const bool indexBehind = IndexBehind(folder.File("KEYED.DB"));
    // Between two changes the files agree as they are, but for a .PX that
    // the journal says is behind; in the middle of a change, only once
    // repaired.
    if (!underWay && !indexBehind) {
      EXPECT_EQ(FilesProblems(folder), std::vector<std::string>{});
    }
    indexLeftBehind += !underWay && indexBehind ? 1 : 0;

    notices.clear();
    for (const char* table : {"KEYED.DB", "PLAIN.DB"}) {
      if (k % 2 == 0) {
        ParadoxTable::Open(folder.File(table), ParadoxTable::Mode::ReadWrite);
      } else {
        std::ostringstream dump;  // a reader repairs as well
        DumpTable(folder.File(table), true, dump);
      }
    }
    EXPECT_EQ(notices.size(), underWay ? 1u : 0u);
    repaired += underWay ? 1 : 0;
    EXPECT_EQ(FilesProblems(folder), std::vector<std::string>{});
    EXPECT_TRUE(IsAStateOfTheRun(StateOfFiles(folder)));
    // The journal of a writer gone goes with the first opening, a
    // reader's too.
    for (const char* table : {"KEYED.DB", "PLAIN.DB"})
      EXPECT_FALSE(std::filesystem::exists(WriteJournal::PathFor(folder.File(table)))) << table;
    // The memo file takes new values and frees old ones after the kill.
    {
      const auto keyed = ParadoxTable::Open(folder.File("KEYED.DB"), ParadoxTable::Mode::ReadWrite);
      for (int id : {-1, -2}) keyed->InsertRow(KeyedRow{id, 0, "apres", NoteFor(id == -1 ? 33 : 3)}.Values());
      keyed->DeleteRow(0);
      std::vector<Value> row;
      keyed->ReadRow(1, row);
      keyed->UpdateRow(1, KeyedRow{Integer(row[0]), 1, "encore", NoteFor(0)}.Values());
    }
    EXPECT_EQ(FilesProblems(folder), std::vector<std::string>{});
    EXPECT_EQ(ReadWithPxlib(folder.File("KEYED.DB"), folder.File("KEYED.MB"), folder.File("KEYED.PX")).errors, "");
  }
  EXPECT_GT(repaired, 0) << "no kill fell in the middle of a change";
  EXPECT_GT(indexLeftBehind, 0) << "no kill fell between two changes with the .PX behind";
}

// A dump of a table that a writer is changing reads it between two of its
// changes, or says it is in use; it never calls the table damaged, and
// never shows a row half written.
TEST_F(KilledWriter, ADumpDuringAWriterReadsAStateOrSaysTheTableIsInUse) {
  constexpr int kDumps = 10;
  TempFolder folder;
  // The child writes until told to stop, which is after the dumps.
  struct Writer {
    std::string stop;
    pid_t pid;
    ~Writer() {
      std::ofstream(stop).put('\n');
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  } writer{folder.File("STOP"), StartChild(folder.Path(), 0, true, ::open("/dev/null", O_WRONLY | O_CLOEXEC))};
  for (int dumps = 0; dumps < kDumps;) {
    if (!std::filesystem::exists(folder.File("PASSES"))) continue;  // not writing yet
    ++dumps;
    std::ostringstream dump;
    try {
      DumpTable(folder.File("KEYED.DB"), true, dump);
    } catch (const EngineError& error) {
      ASSERT_EQ(error.code(), EngineErrorCode::TableLocked) << error.what();
      continue;
    }
    std::istringstream lines(dump.str());
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    const long records = std::stol(line.substr(line.find('\t') + 1));
    // The child writes the rows again in key order, pass after pass: read
    // between two of its changes, the rows before some key are one pass
    // ahead of the rows after it.
    int previousPass = -1, firstPass = -1;
    long rows = 0;
    for (; std::getline(lines, line); ++rows) {
      std::vector<std::string> fields;
      for (size_t start = 0, tab; ; start = tab + 1) {
        tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
      }
      ASSERT_EQ(fields.size(), 5u) << line;
      const KeyedRow row{std::stoi(fields[0]), std::stoi(fields[1]), fields[2], fields[3] == "\\N" ? "" : fields[3]};
      ASSERT_EQ(fields[4], std::to_string(row.Control())) << line;
      const int pass = row.name.starts_with("passe ") ? std::stoi(row.name.substr(6)) : 0;
      if (firstPass < 0) firstPass = previousPass = pass;
      ASSERT_TRUE(pass <= previousPass && pass >= firstPass - 1) << "rows of two states: " << line;
      previousPass = pass;
    }
    EXPECT_EQ(rows, records);
  }
}

}  // namespace
}  // namespace engine::paradox
