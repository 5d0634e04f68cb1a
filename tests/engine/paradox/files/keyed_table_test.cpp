// Keyed tables: records stay in key order through inserts, updates, key
// changes, deletes and emptying, and the .PX always matches the data
// blocks, as checked here by walking both files and by pxlib, which loads
// the index, checks its counts and reads the table through it.
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "tests/support/shared_dir.h"
#include "tests/support/pxlib_reader.h"
#include "tests/support/test_files.h"

namespace engine::paradox {
namespace {

using testing_support::ReadBytes;
using testing_support::ReadWithPxlib;
using testing_support::TempFolder;

// Holds a keyed table against independent views of it: a map of the rows that should be there, the
// data blocks and index tree decoded here from the raw bytes, and pxlib. ReadChain lists the data
// blocks in chain order, and IndexChecker walks the index beside that list. The fixture's tests
// change the table and the map in step, then compare the two. CheckAgainstModel has the index
// written before it reads the .PX, whereas CheckWithPxlib takes the files as they stand.
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16; }
// The block header holds, at byte 4, the offset of the last record from the first, negative when
// the block is empty. With 106-byte entries, an offset of 848 gives 848 / 106 + 1 = 9.
int RecordsIn(const std::string& b, size_t block, int recordSize) {
  const auto last = static_cast<int16_t>(Le16(b, block + 4));
  return last < 0 ? 0 : last / recordSize + 1;
}
// Shorts in records are stored high byte first with the sign bit flipped, unlike the little-endian
// numbers of the headers. Bytes 80 05 give 5, and 7F FF gives -1.
int Short(const std::string& b, size_t at) {
  return static_cast<int16_t>((static_cast<uint8_t>(b[at]) ^ 0x80) << 8 | static_cast<uint8_t>(b[at + 1]));
}

// What an index entry must say of a data block: its number in the file, counted from 1, its record
// count, and the raw key bytes of its first record.
struct DataBlock {
  int number;
  int records;
  std::string firstKey;
};

// The .DB's block chain, read straight from the file.
std::vector<DataBlock> ReadChain(const std::string& db, int keyBytes) {
  const int recordSize = Le16(db, 0), headerSize = Le16(db, 2), blockSize = static_cast<uint8_t>(db[5]) * 1024;
  std::vector<DataBlock> chain;
  // The file header names the first block and each block starts with the number of the next; 0
  // ends the chain.
  for (int n = Le16(db, 0x0E); n != 0;) {
    // Blocks are numbered from 1: with a 2048-byte header and 1 KiB blocks, block 3 starts at 2048
    // + 2 * 1024 = 4096.
    const size_t at = headerSize + static_cast<size_t>(n - 1) * blockSize;
    // Records start after the 6-byte block header, and the key fields come first in a record.
    chain.push_back({n, RecordsIn(db, at, recordSize), db.substr(at + 6, keyBytes)});
    n = Le16(db, at);
    // Block numbers have 16 bits, so a chain this long must be going round in a loop.
    if (chain.size() > 70000) break;
  }
  return chain;
}

// Walks the .PX tree from its root and checks every entry against the data
// blocks (level 1) or the index block it points to (higher levels).
class IndexChecker {
 public:
  IndexChecker(const std::string& db, const std::string& px, int keyBytes)
      : px_(px), keyBytes_(keyBytes), chain_(ReadChain(db, keyBytes)) {}

  // SetDbHeader must have been called before, since the record count is compared with the one in
  // the .DB header.
  void Check() {
    const uint32_t dbRecords = Le32(ReadDbHeader(), 6);
    ASSERT_EQ(static_cast<uint8_t>(px_[4]), 1);
    // An entry is the key followed by three shorts: the block pointed to, its record count and a
    // zero. A 100-byte key gives 106.
    ASSERT_EQ(Le16(px_, 0), keyBytes_ + 6);
    // With no data blocks the index has no level and no entry, and its file is the header alone.
    if (chain_.empty()) {
      EXPECT_EQ(px_[0x20], 0);
      EXPECT_EQ(Le32(px_, 6), 0u);
      EXPECT_EQ(px_.size(), Le16(px_, 2));
      return;
    }
    // The header gives the root block and the number of levels; the walk counts down from there to
    // level 1, whose entries point to data blocks.
    const auto [key, records] = Walk(Le16(px_, 0x1E), static_cast<uint8_t>(px_[0x20]));
    EXPECT_EQ(next_, chain_.size()) << "data blocks left out of the index";
    EXPECT_EQ(records, dbRecords);
    // The .PX header counts the entries of its blocks on all levels, not just those of level 1.
    EXPECT_EQ(entries_, Le32(px_, 6));
    EXPECT_EQ(key, chain_.front().firstKey);
  }

  void SetDbHeader(const std::string& db) { dbHeader_ = db.substr(0, 0x58); }

 private:
  const std::string& ReadDbHeader() const { return dbHeader_; }

  // Returns the first key under a block and the number of rows below it. Going depth first and
  // left to right, it meets the level 1 entries in the order of the data chain, which is what lets
  // next_ pair them up.
  std::pair<std::string, uint32_t> Walk(int block, int level) {
    const int entrySize = keyBytes_ + 6, blockSize = static_cast<uint8_t>(px_[5]) * 1024;
    const size_t at = Le16(px_, 2) + static_cast<size_t>(block - 1) * blockSize;
    EXPECT_LE(at + blockSize, px_.size());
    // An expectation does not stop the function, so it returns here rather than read beyond the
    // file.
    if (at + blockSize > px_.size()) return {};
    const int count = RecordsIn(px_, at, entrySize);
    EXPECT_GT(count, 0);
    entries_ += count;
    std::string firstKey;
    uint32_t total = 0;
    for (int i = 0; i < count; ++i) {
      const size_t e = at + 6 + static_cast<size_t>(i) * entrySize;
      const std::string key = px_.substr(e, keyBytes_);
      const int target = Short(px_, e + keyBytes_), records = Short(px_, e + keyBytes_ + 2);
      EXPECT_EQ(Short(px_, e + keyBytes_ + 4), 0);
      if (level == 1) {
        EXPECT_LT(next_, chain_.size());
        // Stops when the index has more level 1 entries than there are data blocks, before chain_
        // is read past its end.
        if (next_ >= chain_.size()) return {};
        const DataBlock& data = chain_[next_++];
        EXPECT_EQ(target, data.number);
        EXPECT_EQ(records, data.records);
        EXPECT_EQ(key, data.firstKey);
      } else {
        const auto [childKey, childRecords] = Walk(target, level - 1);
        EXPECT_EQ(key, childKey);
        // The count is a signed 16-bit field, so an entry above a large subtree holds at most
        // 32767.
        EXPECT_EQ(static_cast<uint32_t>(records), std::min<uint32_t>(childRecords, 32767));
        // Adds back what the cap cut off, so that the total stays exact: for 40000 rows, 7233 here
        // and 32767 below.
        total += childRecords - records;
      }
      if (i == 0) firstKey = key;
      total += records;
    }
    return {firstKey, total};
  }

  std::string px_;
  int keyBytes_;
  std::vector<DataBlock> chain_;
  std::string dbHeader_;
  // Place in chain_ of the data block that the next level 1 entry must describe; shared by all the
  // recursive calls.
  size_t next_ = 0;
  uint32_t entries_ = 0;
};

// Reads both files from disk, so the caller must have had the index written after its last change.
void CheckIndex(const std::string& dbPath, const std::string& pxPath, int keyBytes) {
  const std::string db = ReadBytes(dbPath);
  IndexChecker checker(db, ReadBytes(pxPath), keyBytes);
  checker.SetDbHeader(db);
  checker.Check();
}

// CODE (the key) is long, so that a 1 KiB index block holds 9 entries and
// a few thousand rows need three index levels.
TableSchema CodesSchema() {
  return {"CODES", {{"CODE", FieldType::Alpha, 100}, {"NUM", FieldType::Long, 0}, {"NOTE", FieldType::Memo, 10}}, 1, {}};
}
// The key takes the full width of the CODE field, however short the text.
constexpr int kCodeKeyBytes = 100;

// Six padded digits make text order follow number order: 7 gives K000007, and 20 gives K000020
// with an é after it.
std::string CodeOf(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "K%06d", n);
  // Accented keys sort by their stored byte: after every plain letter.
  return n % 10 == 0 ? std::string(text) + "\xE9" : std::string(text);
}

// The whole row follows from the code and the number, so the model need only keep these two.
// Number 6 gives no memo, as a multiple of 3; 5000 gives one of 1000 characters.
std::vector<Value> CodeRow(const std::string& code, int num) {
  return {Value::Text(code), Value::Integer(num),
          num % 3 == 0 ? Value() : Value::Text(std::string(static_cast<size_t>(num % 4000), 'm'))};
}

class KeyedTable : public ::testing::Test {
 protected:
  // The .PX written first: it follows the rows once the writes are done.
  void CheckAgainstModel(ParadoxTable& table) {
    table.WriteIndex();
    ASSERT_EQ(table.RowCount(), static_cast<int64_t>(model_.size()));
    int64_t position = 0;
    std::vector<Value> row;
    // The map is walked in key order, so its nth entry must be the nth row of the table.
    for (const auto& [code, num] : model_) {
      table.ReadRow(position++, row);
      ASSERT_EQ(row, CodeRow(code, num)) << position - 1;
    }
    CheckIndex(folder_.File("CODES.DB"), folder_.File("CODES.PX"), kCodeKeyBytes);
  }

  // pxlib loads indexes of one or two levels only (it takes the first
  // block of the chain for level 2 and all others for level 1).
  void CheckWithPxlib() {
    const int levels = ReadBytes(folder_.File("CODES.PX"))[0x20];
    // Above two levels pxlib gets no index path, and the check covers the rows alone.
    const auto pxlib =
        ReadWithPxlib(folder_.File("CODES.DB"), folder_.File("CODES.MB"), levels <= 2 ? folder_.File("CODES.PX") : "");
    ASSERT_EQ(pxlib.errors, "");
    ASSERT_EQ(pxlib.rows.size(), model_.size());
    size_t i = 0;
    for (const auto& [code, num] : model_) {
      // Our 437 table stores é as 0x82.
      std::string stored = code;
      std::replace(stored.begin(), stored.end(), '\xE9', '\x82');
      // Only the key is compared here; the other fields are compared by CheckAgainstModel.
      EXPECT_EQ(pxlib.rows[i++][0], Value::Text(stored));
    }
  }

  TempFolder folder_;
  std::map<std::string, int> model_;  // code -> num, in key order (the table's bytes sort as these)
};

// With 1 KiB blocks the index gets three levels, with 2 KiB two.
class KeyedTableRandomWrites : public KeyedTable, public ::testing::WithParamInterface<int> {};

TEST_P(KeyedTableRandomWrites, KeepKeyOrderAndIndex) {
  const int blockSizeKiB = GetParam();
  const auto table = ParadoxTable::Create(folder_.File("CODES.DB"), CodesSchema(), {7, 437, blockSizeKiB});
  // A fixed seed repeats the same writes on each run, so a failing step can be reached again.
  std::mt19937 random(20240615);
  auto randomCode = [&] { return CodeOf(static_cast<int>(random() % 100000)); };
  auto randomExisting = [&] {
    auto it = model_.begin();
    // The model must not be empty here, as its size is the divisor.
    std::advance(it, random() % model_.size());
    return it;
  };
  for (int i = 0; i < 3000; ++i) {
    const std::string code = randomCode();
    const int num = static_cast<int>(random() % 100000);
    if (model_.count(code)) {
      // A key already present must be refused, and the model stays as it was.
      EXPECT_THROW(table->InsertRow(CodeRow(code, num)), EngineError);
      continue;
    }
    const int64_t position = table->InsertRow(CodeRow(code, num));
    model_[code] = num;
    // The insert returns the row's place in key order, counted from 0, not the order of writing.
    EXPECT_EQ(position, std::distance(model_.begin(), model_.find(code)));
  }
  CheckAgainstModel(*table);
  const std::string pxHeader = ReadBytes(folder_.File("CODES.PX")).substr(0, 0x21);
  // An index block holds (1024 - 6) / 106 = 9 entries, or 19 with 2 KiB. Two levels thus reach 81
  // data blocks or 361, and these rows need more than the first but not the second.
  EXPECT_EQ(pxHeader[0x20], blockSizeKiB == 1 ? 3 : 2);
  CheckWithPxlib();

  for (int step = 1; step <= 2000; ++step) {
    // Out of 20: 8 inserts, 4 updates that keep the key, 3 that change it and 5 deletes.
    const int action = static_cast<int>(random() % 20);
    if (action < 8) {
      const std::string code = randomCode();
      if (!model_.count(code)) {
        table->InsertRow(CodeRow(code, step));
        model_[code] = step;
      }
    } else if (action < 12) {
      const auto it = randomExisting();
      const int64_t position = std::distance(model_.begin(), it);
      it->second = step;
      EXPECT_EQ(table->UpdateRow(position, CodeRow(it->first, step)), position);
    } else if (action < 15) {
      const auto it = randomExisting();
      const std::string moved = randomCode();
      if (model_.count(moved)) continue;
      // The old position is taken before the model changes. The one returned must be the place
      // after the move, counted without the old row.
      const int64_t position = std::distance(model_.begin(), it);
      model_.erase(it);
      model_[moved] = step;
      EXPECT_EQ(table->UpdateRow(position, CodeRow(moved, step)), std::distance(model_.begin(), model_.find(moved)));
    } else {
      const auto it = randomExisting();
      table->DeleteRow(std::distance(model_.begin(), it));
      model_.erase(it);
    }
    if (step % 500 == 0) CheckAgainstModel(*table);
  }
  // Random codes try both present and absent keys; an absent one must give no position rather than
  // a neighbour's.
  for (int probe = 0; probe < 200; ++probe) {
    const std::string code = randomCode();
    const auto found = table->FindPrimaryKey({Value::Text(code)});
    const auto it = model_.find(code);
    EXPECT_EQ(found.has_value(), it != model_.end());
    if (found) {
      EXPECT_EQ(*found, std::distance(model_.begin(), it));
    }
  }
  CheckWithPxlib();

  table->Empty();
  model_.clear();
  CheckAgainstModel(*table);
  CheckWithPxlib();
  // The same open table must take rows again after being emptied, its index growing from no level
  // at all.
  for (int i = 0; i < 50; ++i) {
    table->InsertRow(CodeRow(CodeOf(i), i));
    model_[CodeOf(i)] = i;
  }
  CheckAgainstModel(*table);
  CheckWithPxlib();
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, KeyedTableRandomWrites, ::testing::Values(1, 2));

TEST_F(KeyedTable, DeletingEveryRowLeavesAnEmptyIndex) {
  const auto table = ParadoxTable::Create(folder_.File("CODES.DB"), CodesSchema(), {7, 437, 1});
  for (int i = 0; i < 200; ++i) {
    table->InsertRow(CodeRow(CodeOf(i), i));
    model_[CodeOf(i)] = i;
  }
  while (!model_.empty()) {
    // Taking the middle row each time empties blocks inside the chain, not only at its ends.
    const auto it = std::next(model_.begin(), static_cast<long>(model_.size() / 2));
    table->DeleteRow(std::distance(model_.begin(), it));
    model_.erase(it);
    if (model_.size() % 37 == 0) CheckAgainstModel(*table);
  }
  CheckAgainstModel(*table);
  CheckWithPxlib();
}

TEST_F(KeyedTable, KeyViolationsWriteNothing) {
  const auto table = ParadoxTable::Create(folder_.File("CODES.DB"), CodesSchema(), {7, 437, 1});
  // Numbers start at 1, so the memo lengths differ from those of the refused rows.
  for (int i = 0; i < 20; ++i) table->InsertRow(CodeRow(CodeOf(i), i + 1));
  table->WriteIndex();
  const std::string db = ReadBytes(folder_.File("CODES.DB"));
  const std::string px = ReadBytes(folder_.File("CODES.PX"));
  const std::string mb = ReadBytes(folder_.File("CODES.MB"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (attempt == 0)
        table->InsertRow(CodeRow(CodeOf(5), 5000));
      else
        table->UpdateRow(3, CodeRow(CodeOf(7), 5000));  // takes the key of another row
      ADD_FAILURE() << "duplicate key accepted";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), EngineErrorCode::KeyViolation);
      EXPECT_NE(std::string(error.what()).find("CODES.DB"), std::string::npos);
    }
  }
  // Written again so that the .PX compared below reflects the table after both refusals; it must
  // come out byte for byte the same.
  table->WriteIndex();
  EXPECT_EQ(ReadBytes(folder_.File("CODES.DB")), db);
  EXPECT_EQ(ReadBytes(folder_.File("CODES.PX")), px);
  EXPECT_EQ(ReadBytes(folder_.File("CODES.MB")), mb);
}

TEST(KeyedSampleTable, WritingARealKeyedTableKeepsItsIndexRight) {
  const std::string samples = testing_support::SharedDirOrSkip("paradox-samples");
  if (samples.empty()) return;
  TempFolder folder;
  for (const char* name : {"ORDERS.DB", "ORDERS.PX"})
    std::filesystem::copy_file(samples + "/db/" + name, folder.File(name));
  const std::string oldPx = ReadBytes(folder.File("ORDERS.PX"));
  const auto table = ParadoxTable::Open(folder.File("ORDERS.DB"), ParadoxTable::Mode::ReadWrite);
  const int64_t before = table->RowCount();
  std::vector<Value> row;
  // An existing row serves as the pattern: only its key, the first field, changes for each insert.
  table->ReadRow(10, row);
  for (int i = 0; i < 300; ++i) {
    row[0] = Value::Float(1000.5 + i * 3);  // between and after the existing order numbers
    table->InsertRow(row);
  }
  table->DeleteRow(0);
  // 300 rows added and one deleted.
  EXPECT_EQ(table->RowCount(), before + 299);
  table->WriteIndex();
  // The key is a floating-point number, stored in 8 bytes.
  CheckIndex(folder.File("ORDERS.DB"), folder.File("ORDERS.PX"), 8);
  const std::string newPx = ReadBytes(folder.File("ORDERS.PX"));
  // These header bytes must come through the rewriting of the index unchanged.
  for (int offset : {0x12, 0x2C, 0x2D, 0x2E, 0x2F}) EXPECT_EQ(newPx[offset], oldPx[offset]) << offset;
  const auto pxlib = ReadWithPxlib(folder.File("ORDERS.DB"), "", folder.File("ORDERS.PX"));
  ASSERT_EQ(pxlib.errors, "");
  ASSERT_EQ(static_cast<int64_t>(pxlib.rows.size()), table->RowCount());
  // Strictly rising keys show both the order and the absence of duplicates.
  for (size_t i = 1; i < pxlib.rows.size(); ++i)
    EXPECT_LT(pxlib.rows[i - 1][0].floating(), pxlib.rows[i][0].floating()) << i;
}

}  // namespace
}  // namespace engine::paradox
