// Damaged and hostile table files: every defect raises EngineError
// (CorruptFile where the file is at fault), never a crash or a read out of
// bounds. The sanitizer build of this test checks the bounds.
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/paradox/files/table_dump.h"
#include "tests/support/test_files.h"

namespace engine::paradox {
namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// opened right after. Existing content is replaced.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Stores the low byte first: 0xF000 becomes 00 F0. Both bytes must already exist, as the string
// isn't extended.
void PutLe16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// Opens the table and reads every row and the dump; returns the error code
// raised, or nothing when all read.
std::optional<EngineErrorCode> ReadAll(const std::string& path) {
  // Only EngineError is turned into a result. Another exception passes through and fails the test,
  // which is what holds the reader to that one error type.
  try {
    const auto table = ParadoxTable::Open(path, ParadoxTable::Mode::ReadOnly);
    std::vector<Value> row;
    // Reading every row also follows the memo pointers, so damage in the .MB file shows up here
    // even when the .DB is intact.
    for (int64_t i = 0; i < table->RowCount(); ++i) table->ReadRow(i, row);
    std::ostringstream dump;
    DumpTable(path, false, dump);
    return std::nullopt;
  } catch (const EngineError& error) {
    return error.code();
  }
}

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Long, Alpha and Memo together give a fixed record layout that the offsets below rely on; a
    // change to these fields must be carried over to kRecordSize and MemoTail.
    TableSchema schema{"T", {{"ID", FieldType::Long, 0}, {"NAME", FieldType::Alpha, 8}, {"NOTE", FieldType::Memo, 8}}, 1, {}};
    {
      // The inner scope destroys the table before the files are read back. A record takes 30
      // bytes, so a 1 KiB block with its 6-byte header holds 33, and 60 rows need more than one
      // block. Every third memo is 3000 bytes long, the others 100.
      const auto table = ParadoxTable::Create(folder_.File("T.DB"), schema, {7, 437, 1});
      for (int i = 1; i <= 60; ++i)
        table->InsertRow({Value::Integer(i), Value::Text("n" + std::to_string(i)),
                          Value::Text(std::string(i % 3 == 0 ? 3000 : 100, 'x'))});
    }
    db_ = ReadBytes(folder_.File("T.DB"));
    mb_ = ReadBytes(folder_.File("T.MB"));
    // The untouched files must read without error, otherwise a later CorruptFile would prove
    // nothing about the defect applied.
    ASSERT_EQ(ReadAll(folder_.File("T.DB")), std::nullopt);
  }

  // Applies a defect to fresh copies of the files and reads the table.
  std::optional<EngineErrorCode> WithDefect(const std::function<void(std::string& db, std::string& mb)>& defect) {
    // Starts from the bytes saved in SetUp and rewrites both files, so defects never add up from
    // one call to the next.
    std::string db = db_, mb = mb_;
    defect(db, mb);
    WriteWholeFile(folder_.File("T.DB"), db);
    WriteWholeFile(folder_.File("T.MB"), mb);
    return ReadAll(folder_.File("T.DB"));
  }

  // Size of the file header, and so the position of data block 1 in the .DB.
  static constexpr size_t kHeader = 0x800;
  // Long takes 4 bytes, Alpha 8, and Memo 18: 8 bytes kept in the record and a 10-byte tail.
  static constexpr size_t kRecordSize = 4 + 8 + 18;
  // The memo tail of the record in `slot` of data block 1.
  static size_t MemoTail(size_t slot) { return kHeader + 6 + slot * kRecordSize + 12 + 8; }

  TempFolder folder_;
  std::string db_, mb_;
};

TEST_F(HostileFiles, DamagedHeadersAndChainsAreCorruptFiles) {
  // Each defect changes as little as it can, so that the check it aims at is the one that answers.
  // Offsets below kHeader lie in the file header, those from kHeader on in block 1.
  const std::vector<std::pair<const char*, std::function<void(std::string&, std::string&)>>> defects = {
      {"empty file", [](std::string& db, std::string&) { db.clear(); }},
      {"cut in the fixed header", [](std::string& db, std::string&) { db.resize(0x40); }},
      {"cut in the field list", [](std::string& db, std::string&) { db.resize(0x90); }},
      {"header larger than the file", [](std::string& db, std::string&) { PutLe16(db, 0x02, 0xF000); }},
      {"header too small", [](std::string& db, std::string&) { PutLe16(db, 0x02, 0x10); }},
      {"not a data file", [](std::string& db, std::string&) { db[0x04] = 1; }},
      {"block size 0", [](std::string& db, std::string&) { db[0x05] = 0; }},
      {"block size 99 KiB", [](std::string& db, std::string&) { db[0x05] = 99; }},
      {"no field", [](std::string& db, std::string&) { PutLe16(db, 0x21, 0); }},
      {"more fields than the header holds", [](std::string& db, std::string&) { PutLe16(db, 0x21, 255); }},
      {"unknown field type", [](std::string& db, std::string&) { db[0x78] = 0x07; }},
      {"record size not the sum of the fields", [](std::string& db, std::string&) { PutLe16(db, 0x00, 31); }},
      {"key longer than the field list", [](std::string& db, std::string&) { PutLe16(db, 0x23, 9); }},
      {"unknown version", [](std::string& db, std::string&) { db[0x39] = 0x42; }},
      {"unterminated field names", [](std::string& db, std::string&) {
         // Leaves no zero byte up to the end of the header, so a search for the end of a name has
         // to stop at the header's limit.
         for (size_t i = 0x78 + 18 + 4 + 261; i < kHeader; ++i) db[i] = 'A';
       }},
      {"first block beyond the file", [](std::string& db, std::string&) { PutLe16(db, 0x0E, 999); }},
      {"chain looping on itself", [](std::string& db, std::string&) { PutLe16(db, kHeader, 1); }},
      {"block with more records than it holds", [](std::string& db, std::string&) { PutLe16(db, kHeader + 4, 0x7FE0); }},
      {"record offset between two records", [](std::string& db, std::string&) { PutLe16(db, kHeader + 4, 7); }},
      {"memo pointer beyond the .MB", [](std::string& db, std::string&) { db[MemoTail(2) + 3] = 0x7F; }},
      {"memo pointer at the .MB header", [](std::string& db, std::string&) {
         // The pointer's low byte selects the slot and the upper three give the block's place.
         // With those at zero it points to the start of the .MB, where its header lies.
         for (int i = 0; i < 4; ++i) db[MemoTail(2) + i] = i == 0 ? '\xFF' : 0;
       }},
      {"memo length unlike its block's", [](std::string& db, std::string&) { db[MemoTail(0) + 4] = 99; }},
      {"memo slot out of range", [](std::string& db, std::string&) { db[MemoTail(0)] = 64; }},
      {"memo slot empty", [](std::string&, std::string& mb) {
         // The first block after the .MB header has its slot table 12 bytes in: 64 entries of 5
         // bytes. This is also why slot 64 is out of range, the last being 63.
         for (size_t i = 4096 + 12; i < 4096 + 12 + 64 * 5; ++i) mb[i] = 0;
       }},
      {"memo block of unknown type", [](std::string&, std::string& mb) {
         // Blocks start at multiples of 4096 and their first byte is the type, so this reaches
         // each possible block start after the header.
         for (size_t at = 4096; at < mb.size(); at += 4096) mb[at] = 9;
       }},
      {"memo file cut short", [](std::string&, std::string& mb) { mb.resize(4096 + 100); }},
      {"memo file missing", [](std::string&, std::string&) {}},
  };
  for (const auto& [what, defect] : defects) {
    SCOPED_TRACE(what);
    // Handled apart because WithDefect writes both files back and can't express a file that is
    // absent.
    if (std::string(what) == "memo file missing") {
      WriteWholeFile(folder_.File("T.DB"), db_);
      std::filesystem::remove(folder_.File("T.MB"));
      EXPECT_EQ(ReadAll(folder_.File("T.DB")), EngineErrorCode::CorruptFile);
      continue;
    }
    EXPECT_EQ(WithDefect(defect), EngineErrorCode::CorruptFile);
  }
}

TEST_F(HostileFiles, APhysicallyShortLastBlockReadsAsZeros) {
  // Cuts 700 bytes, less than a 1 KiB block, so the last block still begins inside the file and
  // its header survives.
  EXPECT_EQ(WithDefect([](std::string& db, std::string&) { db.resize(db.size() - 700); }), std::nullopt);
}

TEST_F(HostileFiles, WritesIntoADamagedMemoFileAreRefused) {
  std::string mb = mb_;
  // Retypes the memo blocks but leaves the .DB alone, so opening succeeds and the damage is met
  // only when the insert needs room for its memo.
  for (size_t at = 4096; at < mb.size(); at += 4096) mb[at] = 9;
  WriteWholeFile(folder_.File("T.MB"), mb);
  const auto table = ParadoxTable::Open(folder_.File("T.DB"), ParadoxTable::Mode::ReadWrite);
  try {
    table->InsertRow({Value::Integer(100), Value(), Value::Text(std::string(500, 'y'))});
    ADD_FAILURE() << "written";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code(), EngineErrorCode::CorruptFile);
  }
  // The refused insert must leave no trace: the row count is unchanged and the .MB is the same
  // byte for byte.
  EXPECT_EQ(table->RowCount(), 60);
  EXPECT_EQ(ReadBytes(folder_.File("T.MB")), mb);
}

TEST_F(HostileFiles, RandomByteDamageOnlyEverRaisesEngineError) {
  // A fixed seed repeats the same damage on each run, so a failing round can be found again.
  std::mt19937 random(7);
  for (int round = 0; round < 250; ++round) {
    // The result is ignored on purpose: some damage hits bytes that don't matter and reads fine.
    // What fails the test is a crash or another kind of exception.
    WithDefect([&](std::string& db, std::string& mb) {
      std::string& file = round % 3 == 0 ? mb : db;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int c = 0; c < changes; ++c) {
        // Even rounds stay within the first 0x900 bytes, which for the .DB is the header and the
        // first 256 bytes of block 1, where most structure lies. Odd rounds may hit the whole
        // file.
        const size_t at = random() % (round % 2 ? file.size() : std::min<size_t>(file.size(), 0x900));
        file[at] = static_cast<char>(random());
      }
      // Every seventeenth round also cuts the file at a random length, possibly to nothing.
      if (round % 17 == 0) file.resize(random() % file.size());
    });
  }
}

// A record count that is not the blocks' is damage: reading by the chain
// would show other rows than a reader that trusts the count, and a purge
// would leave rows behind. A writer's change cut short is told apart by
// its journal (kill_test.cpp).
TEST_F(HostileFiles, ARecordCountThatDisagreesWithTheBlocksIsDamage) {
  // The blocks hold 60 records: the counts tried are zero, far too low, and one off on either
  // side.
  for (const uint16_t records : {0, 5, 59, 61}) {
    std::string db = db_;
    PutLe16(db, 0x06, records);
    WriteWholeFile(folder_.File("T.DB"), db);
    EXPECT_EQ(ReadAll(folder_.File("T.DB")), EngineErrorCode::CorruptFile) << records;
    try {
      // Opening for writing must already fail, before a write could build on the wrong count.
      ParadoxTable::Open(folder_.File("T.DB"), ParadoxTable::Mode::ReadWrite);
      ADD_FAILURE() << records << ": opened for writing";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), EngineErrorCode::CorruptFile) << records;
      // The message has to give the number of records found in the blocks.
      EXPECT_NE(std::string(error.what()).find("60"), std::string::npos) << error.what();
    }
    // Refusing the file must not change or repair it.
    EXPECT_EQ(ReadBytes(folder_.File("T.DB")), db) << records;
  }
}

TEST_F(HostileFiles, WrongBlockCountersAreSetRightByTheFirstWrite) {
  std::string db = db_;
  PutLe16(db, 0x0A, 1);   // blocks in use
  PutLe16(db, 0x0C, 1);   // blocks in the file: the second one would be handed out again
  WriteWholeFile(folder_.File("T.DB"), db);
  {
    const auto table = ParadoxTable::Open(folder_.File("T.DB"), ParadoxTable::Mode::ReadWrite);
    ASSERT_EQ(table->RowCount(), 60);
    // Two blocks hold at most 66 records, so 100 rows force new ones. Had the counter of 1 been
    // believed, the next block would be number 2, over existing rows.
    for (int i = 61; i <= 100; ++i) table->InsertRow({Value::Integer(i), Value(), Value()});
  }
  // Opened anew once the writer is gone, so the rows come from the file and not from the writer's
  // memory.
  const auto table = ParadoxTable::Open(folder_.File("T.DB"), ParadoxTable::Mode::ReadOnly);
  ASSERT_EQ(table->RowCount(), 100);
  std::vector<Value> row;
  for (int i = 0; i < 100; ++i) {
    table->ReadRow(i, row);
    EXPECT_EQ(row[0], Value::Integer(i + 1));
  }
  const std::string written = ReadBytes(folder_.File("T.DB"));
  // 100 fits in the low byte of the record count, so one byte is enough to compare.
  EXPECT_EQ(static_cast<uint8_t>(written[0x06]), 100);
}

}  // namespace
}  // namespace engine::paradox
