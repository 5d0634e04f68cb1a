// A whole import on a disk that fails. For N = 1, 2, ... the run goes
// through the real run driver on a fresh base with the Nth call to the disk
// failing (or the Nth write cut short, or the disk full from the Nth write
// on), until a run makes fewer calls than N. Each run must end complete or
// with a clean error whose message names a file, never with a crash or an
// exception that escapes; afterwards every table of a Paradox base opens
// with the program's own reader, then with pxlib, without being reported
// damaged. With the backup made before the purge, a run on a Paradox base
// that fails puts it back: the base is then, file for file, the base
// before it. On a SQLite base the failing files are ours alone (the export,
// the letter documents, the settings): the base file is the server's, and
// a run that failed leaves its rows as they were before it.
//
// The runs past the first few dozen are sampled, every k-th N, so that the
// loop stays within a few hundred runs; QNIMPORT_FAULT_LOOP_STRIDE=1 in the
// environment tries every N, QNIMPORT_FAULT_LOOP_FROM=N starts at N (to
// reproduce one).
#include <errno.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run/import_run.h"
#include "database/sql_login.h"
#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/env.h"
#include "platform/files.h"
#include "tests/platform/faulty_env.h"
#include "tests/support/folder_files.h"
#include "tests/support/passwords.h"
#include "tests/support/pxlib_reader.h"
#include "tests/support/scripted_run_view.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"
#include "tools/sample/sample_export.h"

namespace {

using testing_support::FaultyEnv;
using testing_support::TestBase;
using Fault = FaultyEnv::Fault;
using Flavour = TestBase::Flavour;

// Every N up to this one is tried; past it, every k-th.
constexpr int64_t kEveryCallUpTo = 60;
// About how many runs a loop makes past kEveryCallUpTo.
constexpr int64_t kSampledRuns = 120;

struct Outcome {
  app::RunResult result;
  int64_t calls = 0;   // counted by the disk
  int64_t writes = 0;
  bool injected = false;
};

std::string Utf8(const std::string& ansi) { return platform::AnsiToUtf8(ansi); }

using Snapshot = std::map<QString, QByteArray>;

// Every file under the base folder, but the run's lock and its account (with
// its rejects).
Snapshot FilesOf(const std::string& folder) {
  static const QRegularExpression own(QStringLiteral("^(qnimport-[0-9]{8}-.*|QNIMPORT\\.LCK)$"));
  return testing_support::FilesUnder(platform::AnsiToQString(folder), &own);
}

// The files beside a SQLite base's own file (and its journals), whose rows
// are compared instead: the Letters documents, the settings file.
Snapshot BesideTheSqliteFile(Snapshot files) {
  for (auto it = files.begin(); it != files.end();) {
    it = it->first.startsWith(QLatin1String("base.sqlite")) ? files.erase(it) : std::next(it);
  }
  return files;
}

// The names whose content differs between the two, or that only one has.
std::string Differences(const Snapshot& a, const Snapshot& b) {
  std::string names;
  for (const auto& [name, bytes] : a) {
    const auto found = b.find(name);
    if (found == b.end() || found->second != bytes) names += " " + name.toStdString();
  }
  for (const auto& [name, bytes] : b) {
    if (a.find(name) == a.end()) names += " " + name.toStdString() + "(new)";
  }
  return names;
}

int64_t EnvironmentNumber(const char* name, int64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::max<int64_t>(1, std::atoll(value)) : fallback;
}

class FaultLoop : public testing::TestWithParam<Flavour> {
 protected:
  static void SetUpTestSuite() {
    export_ = new QTemporaryDir();
    exportFolder_ = platform::QStringToAnsi(export_->path()) + "/export";
    testing_support::WriteSampleExport(exportFolder_, 0.0005);
  }
  static void TearDownTestSuite() {
    delete export_;
    export_ = nullptr;
  }

  void SetUp() override { qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(config_.filePath("engine.cfg"))); }
  void TearDown() override { qunsetenv("QNIMPORT_ENGINE_CONFIG"); }

  // One run on a fresh base, on `disk`; then the checks of its outcome.
  Outcome RunOn(FaultyEnv& disk) {
    std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
    TestBase base(*session, GetParam());
    base.CreateStandardTables();
    TestBase::Snapshot rowsBefore;
    if (base.IsSql()) {
      // A patient of before, that the purge removes and the undo puts back.
      base.Insert("PATIENTS", {"PATIENTS_ID", "NOM"}, {engine::Value::Integer(7), engine::Value::Text("AVANT")});
      rowsBefore = base.TakeSnapshot();
    }
    base.CloseDirect();
    testing_support::ScriptedRunView view;
    view.script().SetFolders(exportFolder_, exportFolder_ + "/Courrier", base.Folder());
    view.script().Answer(stages::MessageAnswer::Yes);
    testing_support::NoPassword passwords;
    Outcome outcome;
    const Snapshot before = backUp_ ? FilesOf(base.Folder()) : Snapshot();
    // A run that fails leaves the process's date settings as it set them
    // (a program makes one run); each run here starts from the same ones.
    const std::string dateFormat = platform::ShortDateFormat();
    const char dateSeparator = platform::DateSeparator();
    {
      app::ImportRun run(*session, view, passwords);
      if (backUp_) run.BackUpBeforePurge([](const std::string&) {});
      const platform::ScopedEnv scope(disk);
      outcome.result = run.Button1Click();
    }
    platform::SetShortDateFormat(dateFormat);
    platform::SetDateSeparator(dateSeparator);
    outcome.calls = disk.Calls();
    outcome.writes = disk.Writes();
    outcome.injected = disk.Injected();
    SCOPED_TRACE("struck at " + disk.InjectedAt());
    ExpectCleanEnd(outcome.result, base, view);
    if (base.IsSql()) {
      ExpectSqlBaseReads(base);
      if (outcome.result.outcome != app::RunOutcome::Completed) {
        EXPECT_EQ(base.TakeSnapshot(), rowsBefore);
      }
      base.CloseDirect();
      if (backUp_) {
        ExpectBeforeUnlessCompleted(outcome, BesideTheSqliteFile(before), BesideTheSqliteFile(FilesOf(base.Folder())));
      }
    } else {
      ExpectTablesWhole(base.Folder());
      ExpectTablesRead(base.Folder());
      if (backUp_) ExpectBeforeUnlessCompleted(outcome, before, FilesOf(base.Folder()));
    }
    return outcome;
  }

  // Complete, or ended with a message that names a file or folder.
  void ExpectCleanEnd(const app::RunResult& result, const TestBase& base, testing_support::ScriptedRunView& view) {
    if (result.outcome == app::RunOutcome::Completed) {
      // A write the disk refused is no row the base refused: it ends the run.
      for (const std::string& line : view.script().LogLines()) {
        for (const int error : {EIO, ENOSPC}) {
          EXPECT_EQ(line.find(platform::IoErrorText(error)), std::string::npos) << "complete, but: " << Utf8(line);
        }
      }
      return;
    }
    std::string shown;
    for (const auto& message : view.script().Messages()) shown += Utf8(message.text) + "\n";
    // A base whose files could not be read passes for no base, saying which;
    // an export file the check before the purge could not read refuses the run.
    ASSERT_TRUE(result.outcome == app::RunOutcome::Failed || result.outcome == app::RunOutcome::NoDatabase ||
                result.outcome == app::RunOutcome::CheckFailed)
        << "shown: " << shown;
    static const QRegularExpression fileName(
        QStringLiteral("\\.(db|mb|px|qnj|txt|rtf|hed|ini|ver|log|new|tmp)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const std::string message = Utf8(result.message);
    // The base folder, or its backup beside it.
    const std::string baseFolder = Utf8(base.Folder()).substr(0, Utf8(base.Folder()).size() - 1);
    const bool namesFile = message.find(baseFolder) != std::string::npos ||
                           message.find(Utf8(exportFolder_)) != std::string::npos ||
                           message.find(Utf8(platform::ProgramDirectory())) != std::string::npos ||
                           fileName.match(QString::fromStdString(message)).hasMatch();
    EXPECT_TRUE(namesFile) << "no file named in: " << message;
  }

  // The .DB files of the base, by name.
  static std::vector<std::string> TablesOf(const std::string& folder) {
    std::vector<std::string> names, tables;
    EXPECT_EQ(platform::Env::Disk().List(folder, names), 0);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (name.size() >= 4 && platform::UpperAscii(name.substr(name.size() - 3)) == ".DB") tables.push_back(name);
    }
    return tables;
  }

  // As the run left them, before any opening repairs them: every table's
  // file holds its header and the blocks that the header counts, no more,
  // no less, and pxlib reads it without a complaint. (Its .PX may still
  // be one change behind, for the next opening to rewrite.)
  void ExpectTablesWhole(const std::string& folder) {
    for (const std::string& name : TablesOf(folder)) {
      SCOPED_TRACE(name + " as the run left it");
      QFile file(platform::AnsiToQString(platform::AddBackslash(folder) + name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      const QByteArray head = file.read(0x0E);
      ASSERT_EQ(head.size(), 0x0E);
      const auto word = [&head](int offset) {
        return static_cast<int64_t>(static_cast<uint8_t>(head[offset]) | static_cast<uint8_t>(head[offset + 1]) << 8);
      };
      const int64_t blockBytes = static_cast<uint8_t>(head[0x05]) * int64_t{1024};
      EXPECT_EQ(file.size(), word(0x02) + word(0x0C) * blockBytes)
          << "header " << word(0x02) << ", " << word(0x0C) << " blocks of " << blockBytes;
      const testing_support::PxlibTable independent =
          testing_support::ReadFolderTableWithPxlib(folder, name.substr(0, name.size() - 3), false);
      EXPECT_EQ(independent.errors, "");
    }
  }

  // Every table of the base reads whole with the program's reader (which
  // puts back a change that the failure left under way), then with pxlib.
  void ExpectTablesRead(const std::string& folder) {
    for (const std::string& name : TablesOf(folder)) {
      SCOPED_TRACE(name);
      const std::string db = platform::AddBackslash(folder) + name;
      int64_t rows = -1;
      try {
        auto table = engine::paradox::ParadoxTable::Open(db, engine::paradox::ParadoxTable::Mode::ReadOnly);
        std::vector<engine::Value> row;
        for (int64_t position = 0; position < table->RowCount(); ++position) table->ReadRow(position, row);
        rows = table->RowCount();
      } catch (const std::exception& error) {
        ADD_FAILURE() << "the program cannot read " << name << ": " << Utf8(error.what());
        continue;
      }
      const testing_support::PxlibTable independent =
          testing_support::ReadFolderTableWithPxlib(folder, name.substr(0, name.size() - 3), true);
      EXPECT_EQ(independent.errors, "");
      EXPECT_EQ(static_cast<int64_t>(independent.rows.size()), rows);
    }
  }

  // A run that did not complete leaves the base as it was, file for file:
  // the backup made before the purge is put back.
  void ExpectBeforeUnlessCompleted(const Outcome& outcome, const Snapshot& before, const Snapshot& after) {
    if (outcome.result.outcome == app::RunOutcome::Completed || after == before) return;
    ADD_FAILURE() << "a run that did not complete changed the base:" << Differences(before, after);
  }

  void ExpectSqlBaseReads(TestBase& base) {
    for (const char* table : {"PATIENTS", "LETTERS", "ID_VALUES"}) {
      EXPECT_NO_THROW(base.RowCount(table)) << table;
    }
    base.CloseDirect();
  }

  // Runs with the fault at N = 1, 2, ... (sampled past kEveryCallUpTo)
  // until a run has no fault to meet; `count` gives what N counts in a run.
  void Loop(Fault fault, int64_t (*count)(const Outcome&)) {
    FaultyEnv clean;
    const Outcome reference = RunOn(clean);
    ASSERT_EQ(reference.result.outcome, app::RunOutcome::Completed) << Utf8(reference.result.message);
    const int64_t total = count(reference);
    const int64_t stride = EnvironmentNumber("QNIMPORT_FAULT_LOOP_STRIDE",
                                             std::max<int64_t>(1, (total - kEveryCallUpTo) / kSampledRuns));
    int64_t runs = 0, failed = 0;
    for (int64_t n = EnvironmentNumber("QNIMPORT_FAULT_LOOP_FROM", 1);; n += n < kEveryCallUpTo ? 1 : stride) {
      SCOPED_TRACE(testing::Message() << "fault at " << n << " of " << total);
      FaultyEnv disk(fault, n);
      const Outcome outcome = RunOn(disk);
      ++runs;
      if (outcome.result.outcome == app::RunOutcome::Failed) ++failed;
      if (HasFatalFailure() || !outcome.injected) break;
      if (testing::Test::HasFailure()) break;  // one faulty N tells enough
    }
    RecordProperty("runs", static_cast<int>(runs));
    std::printf("%lld runs, %lld failed cleanly, %lld calls (%lld writes) in a whole run, every %lld-th N past %lld\n",
                static_cast<long long>(runs), static_cast<long long>(failed), static_cast<long long>(reference.calls),
                static_cast<long long>(reference.writes), static_cast<long long>(stride),
                static_cast<long long>(kEveryCallUpTo));
    EXPECT_GT(failed, 0);
  }

  static QTemporaryDir* export_;
  static std::string exportFolder_;
  QTemporaryDir config_;
  bool backUp_ = false;
};

QTemporaryDir* FaultLoop::export_ = nullptr;
std::string FaultLoop::exportFolder_;

int64_t Calls(const Outcome& outcome) { return outcome.calls; }
int64_t Writes(const Outcome& outcome) { return outcome.writes; }

TEST_P(FaultLoop, EveryFailedCallEndsCleanly) { Loop(Fault::FailCall, Calls); }

TEST_P(FaultLoop, EveryShortWriteEndsCleanly) { Loop(Fault::ShortWrite, Writes); }

TEST_P(FaultLoop, ADiskFullFromAnyWriteOnEndsCleanly) { Loop(Fault::DiskFull, Writes); }

TEST_P(FaultLoop, AfterAnyFailedCallOrAFullDiskTheBackupPutsTheBaseBack) {
  backUp_ = true;
  Loop(Fault::FailCall, Calls);
  Loop(Fault::DiskFull, Writes);
}

INSTANTIATE_TEST_SUITE_P(Bases, FaultLoop, testing::Values(Flavour::Paradox, Flavour::Sqlite),
                         testing_support::FlavourTestName);

}  // namespace
