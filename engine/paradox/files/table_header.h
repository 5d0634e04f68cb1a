// The header of a Paradox .DB file: what the table is (fields, key, code
// page, block size) and where its data blocks are (the counters).
//
// A header read from a file keeps its raw bytes; a write changes only the
// counters in them (StoreCounters) and leaves every other byte as the
// program that made the file left it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/paradox/files/field_codec.h"

namespace engine::paradox {

// Header offsets used outside the parser.
namespace header_offset {
constexpr int kRecordSize = 0x00;
constexpr int kHeaderSize = 0x02;
constexpr int kFileType = 0x04;
constexpr int kBlockSizeKiB = 0x05;
constexpr int kNumRecords = 0x06;
constexpr int kUsedBlocks = 0x0A;
constexpr int kTotalBlocks = 0x0C;
constexpr int kFirstBlock = 0x0E;
constexpr int kLastBlock = 0x10;
constexpr int kFamilySeq = 0x12;
constexpr int kIndexRoot = 0x1E;
constexpr int kIndexLevels = 0x20;
constexpr int kNumFields = 0x21;
constexpr int kKeyFields = 0x23;
constexpr int kEncryption1 = 0x25;
constexpr int kSortOrder = 0x29;
constexpr int kIndexSync = 0x2C;
constexpr int kChangeCount1 = 0x2D;
constexpr int kChangeCount2 = 0x2E;
constexpr int kFileVersion = 0x39;
constexpr int kMaxBlocks = 0x3A;
constexpr int kAutoIncrement = 0x49;
constexpr int kFirstFreeBlock = 0x4D;
constexpr int kRealHeaderSize = 0x51;
constexpr int kExtension = 0x58;
constexpr int kEncryption2 = 0x5C;
constexpr int kUpdateTime = 0x60;
constexpr int kCodePage = 0x6A;
constexpr int kFixedEnd = 0x78;  // end of the fixed part with its extension
}  // namespace header_offset

enum class DbFileType : uint8_t { Keyed = 0, PrimaryIndex = 1, Unkeyed = 2 };

struct FieldDescriptor {
  StoredType type = StoredType::Alpha;
  int size = 0;    // the descriptor's size byte (BCD: its decimals)
  int length = 0;  // bytes taken in the record
  int offset = 0;  // offset in the record
  std::string name;  // as stored, in the table's code page
};

struct TableHeader {
  int recordSize = 0;
  int headerSize = 0;
  DbFileType fileType = DbFileType::Unkeyed;
  int blockSizeKiB = 0;
  uint32_t numRecords = 0;
  uint16_t usedBlocks = 0;
  uint16_t totalBlocks = 0;
  uint16_t firstBlock = 0;
  uint16_t lastBlock = 0;
  uint16_t firstFreeBlock = 0;
  uint32_t autoIncrement = 0;
  int keyFields = 0;
  int fileVersionId = 0;  // 3, 4: Paradox 3; 5-9: 4; 10, 11: 5; 12: 7
  int sortOrder = 0;
  int codePage = 0;  // 437 for Paradox 3 tables, which do not say
  bool encrypted = false;
  std::string sortOrderName;
  std::vector<FieldDescriptor> fields;
  std::vector<uint8_t> raw;  // headerSize bytes

  int BlockSize() const { return blockSizeKiB * 1024; }
  int RecordsPerBlock() const { return (BlockSize() - 6) / recordSize; }
  int KeyBytes() const;  // bytes of the primary key at the start of a record
  bool HasExtension() const { return fileVersionId >= 5; }
  // How many bytes of `raw` hold the counters (the fixed part, with its
  // extension when the version has one).
  int CounterBytes() const;

  // Writes the counters (records, blocks, free list, auto-increment) into raw.
  void StoreCounters();
  void StoreUpdateTime(uint32_t unixSeconds);
};

// Reads a .DB header. `fileSize` bounds the blocks it may announce.
// Raises EngineError (CorruptFile) naming `tableName` when the bytes do not
// read as a table header.
TableHeader ParseTableHeader(const std::vector<uint8_t>& bytes, const std::string& tableName);
// How many bytes to read for the header, from its first 4 bytes.
int HeaderSizeFromPrefix(const uint8_t* firstFourBytes);

// What a new table header holds.
struct HeaderLayout {
  std::string tableFileName;  // NAME.DB, written into the header
  int fileVersionId = 12;
  int codePage = 437;
  int sortOrder = 0;
  std::string sortOrderName = "ascii";
  int blockSizeKiB = 4;
  int keyFields = 0;
  std::vector<FieldDescriptor> fields;  // type, size, name; lengths and offsets are computed
};

// Builds a header for an empty table. Raises EngineError when the layout
// cannot be a table (no field, a record larger than a block...).
TableHeader BuildTableHeader(const HeaderLayout& layout, const std::string& tableName);

}  // namespace engine::paradox
