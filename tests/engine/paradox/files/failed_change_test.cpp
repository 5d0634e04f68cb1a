// A change of a table with memos that fails part-way, at each of its calls
// in turn (a call that fails, a full disk): the table is put back at once,
// its .MB with it. After the failure the rows read as before, their memos
// included, the .MB is as long as before (what the change stored there is
// given back), and pxlib reads the table and its .MB without an error; the
// same change made again on the table still open, then more memos written,
// give what they give on a table that never failed, file sizes included.
// (A change whose end could not be recorded may stand as made, every value
// it references there.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/paradox/files/paradox_table.h"
#include "platform/env.h"
#include "tests/platform/faulty_env.h"
#include "tests/support/pxlib_reader.h"
#include "tests/support/test_files.h"

namespace engine::paradox {
namespace {

using testing_support::FaultyEnv;
using Rows = std::vector<std::vector<Value>>;

TableSchema Notes() { return {"NOTES", {{"ID", FieldType::Long, 0}, {"BODY", FieldType::Memo, 10}}, 0, {}}; }

std::vector<Value> Note(int id, size_t length, char fill) {
  return {Value::Integer(id), Value::Text(std::string(length, fill) + std::to_string(id))};
}

// The rows as the table reads them; a table that cannot be read fails the
// test where it is read.
Rows RowsOf(const ParadoxTable& table) {
  Rows rows(table.RowCount());
  try {
    for (int64_t i = 0; i < table.RowCount(); ++i) table.ReadRow(i, rows[i]);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
  return rows;
}

// Memos of a block of their own (5000 bytes) and sub-allocated ones (100).
void WriteBase(const std::string& path) {
  const auto table = ParadoxTable::Create(path, Notes(), {7, 1252, 1});
  for (int i = 0; i < 8; ++i) table->InsertRow(Note(i, i % 2 ? 5000 : 100, 'a'));
}

// Writes after the change: they take the space the change left free.
void WriteMore(ParadoxTable& table) {
  for (int i = 30; i < 33; ++i) table.InsertRow(Note(i, 4500, 'z'));
  table.InsertRow(Note(33, 120, 'z'));
}

struct ChangeCase {
  const char* name;
  std::function<void(ParadoxTable&)> change;
};

const std::vector<ChangeCase>& Changes() {
  static const std::vector<ChangeCase> changes = {
      {"a memo replaced by a longer one", [](ParadoxTable& t) { t.UpdateRow(1, Note(1, 9000, 'b')); }},
      {"a memo of its own replaced by a short one", [](ParadoxTable& t) { t.UpdateRow(3, Note(3, 300, 'c')); }},
      {"a short memo replaced by a short one", [](ParadoxTable& t) { t.UpdateRow(2, Note(2, 200, 'c')); }},
      {"a row added with a memo", [](ParadoxTable& t) { t.InsertRow(Note(20, 7000, 'd')); }},
      {"a row removed", [](ParadoxTable& t) { t.DeleteRow(5); }},
      {"every row removed", [](ParadoxTable& t) { t.Empty(); }},
  };
  return changes;
}

struct Outcome {
  Rows rows;
  std::uintmax_t dbSize = 0;
  std::uintmax_t mbSize = 0;
};

Outcome Read(const testing_support::TempFolder& folder) {
  const std::string path = folder.File("NOTES.DB");
  Outcome outcome;
  outcome.rows = RowsOf(*ParadoxTable::Open(path, ParadoxTable::Mode::ReadOnly));
  outcome.dbSize = std::filesystem::file_size(path);
  outcome.mbSize = std::filesystem::file_size(folder.File("NOTES.MB"));
  const testing_support::PxlibTable pxlib = testing_support::ReadWithPxlib(path, folder.File("NOTES.MB"));
  EXPECT_EQ(pxlib.errors, "");
  EXPECT_EQ(pxlib.rows, outcome.rows);
  return outcome;
}

void CopyFiles(const testing_support::TempFolder& from, const testing_support::TempFolder& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from.Path())) {
    std::filesystem::copy_file(entry.path(), to.File(entry.path().filename().string()));
  }
}

TEST(FailedChange, PutsTheMbBackWithTheTableAndLosesNoSpace) {
  testing_support::TempFolder base;
  WriteBase(base.File("NOTES.DB"));
  const Outcome before = Read(base);
  for (const ChangeCase& c : Changes()) {
    SCOPED_TRACE(c.name);
    // What the change, then the writes after it, give on a disk that never fails.
    testing_support::TempFolder changedOnly, clean;
    CopyFiles(base, changedOnly);
    CopyFiles(base, clean);
    c.change(*ParadoxTable::Open(changedOnly.File("NOTES.DB"), ParadoxTable::Mode::ReadWrite));
    {
      const auto table = ParadoxTable::Open(clean.File("NOTES.DB"), ParadoxTable::Mode::ReadWrite);
      c.change(*table);
      WriteMore(*table);
    }
    const Outcome changed = Read(changedOnly);
    const Outcome expected = Read(clean);

    for (const FaultyEnv::Fault fault : {FaultyEnv::Fault::FailCall, FaultyEnv::Fault::DiskFull}) {
      for (int64_t n = 1;; ++n) {
        SCOPED_TRACE((fault == FaultyEnv::Fault::FailCall ? "failed call " : "full disk from write ") +
                     std::to_string(n));
        testing_support::TempFolder folder;
        CopyFiles(base, folder);
        FaultyEnv disk(fault, n);
        disk.LimitTo({folder.Path()});
        bool failed = false;
        bool redone = false;
        bool stands = false;
        {
          platform::ScopedEnv scope(disk);
          std::unique_ptr<ParadoxTable> table;
          try {
            table = ParadoxTable::Open(folder.File("NOTES.DB"), ParadoxTable::Mode::ReadWrite);
            c.change(*table);
          } catch (const std::exception&) {
            failed = true;
          }
          // Only the one call fails: the table, still open, takes the same
          // change, its .MB known as the file now stands. A change whose
          // end could not be recorded may stand, its values with it.
          if (failed && table && fault == FaultyEnv::Fault::FailCall) {
            const Rows now = RowsOf(*table);
            stands = now == changed.rows && now != before.rows;
            if (!stands) {
              EXPECT_EQ(now, before.rows) << "struck at " << disk.InjectedAt();
              c.change(*table);
              WriteMore(*table);
              redone = true;
            }
          }
        }
        if (!disk.Injected()) break;
        const std::string struck = "struck at " + disk.InjectedAt();
        const Outcome outcome = Read(folder);
        if (!failed || stands) {
          // A failure once the change was made costs no more than space.
          EXPECT_EQ(outcome.rows, changed.rows) << struck;
        } else if (redone) {
          EXPECT_EQ(outcome.rows, expected.rows) << struck;
          EXPECT_EQ(outcome.dbSize, expected.dbSize) << struck;
          EXPECT_EQ(outcome.mbSize, expected.mbSize) << struck;
        } else {
          EXPECT_EQ(outcome.rows, before.rows) << struck;
          EXPECT_EQ(outcome.mbSize, before.mbSize) << struck;
        }
      }
    }
  }
}

}  // namespace
}  // namespace engine::paradox
