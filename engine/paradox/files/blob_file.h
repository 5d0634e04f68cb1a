// The .MB file beside a table: the memo and blob values too long for their
// record.
//
// The file is a sequence of 4 KiB units. Unit 0 is the header. A value
// longer than 2048 bytes has a block of its own (type 2, as many units as it
// needs); shorter ones share "sub-allocated" blocks of one unit (type 3),
// 64 slots over 16-byte chunks. Freed blocks (type 4) are reused, and
// neighbouring free blocks merge.
//
// A record points at a value with a 32-bit word: the block's file offset,
// with 0xFF in the low byte for a type 2 block or the slot number for a
// type 3 block. Every read checks the pointer against the file, so a
// damaged or hostile .MB raises EngineError (CorruptFile) and never reads
// out of bounds.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/paradox/files/table_file.h"

namespace engine::paradox {

class BlobFile {
 public:
  // Opens an existing .MB; a writer must call this with ReadWrite.
  BlobFile(TableFile file, bool writable);
  // Creates a new .MB with its header unit (the file must not exist).
  static BlobFile Create(const std::string& path, const std::string& displayName);

  const TableFile& file() const { return file_; }

  // The value that `pointer` locates, which must be `length` bytes long.
  std::string Read(uint32_t pointer, uint32_t length) const;
  // Stores a value (longer than its record's leader) and returns its pointer.
  uint32_t Write(std::string_view value);
  // Releases a value; the space goes to later writes.
  void Free(uint32_t pointer);
  // Forgets every value: the file is cut back to its header.
  void Clear();
  // Cuts the file back to `size` bytes (a size it had, a whole number of
  // units) when it is longer: the values stored past it are dropped. What
  // is known of the free space is read again from the file at the next
  // write.
  void CutBackTo(int64_t size);

 private:
  static constexpr uint32_t kUnit = 4096;
  static constexpr int kSlots = 64;
  static constexpr int kChunk = 16;
  static constexpr int kFirstDataChunk = 21;  // chunks 0-20 hold the block header and slots
  static constexpr int kChunksPerBlock = kUnit / kChunk;

  // What is free in one sub-allocated block.
  struct SubBlock {
    uint64_t usedSlots = 0;                  // bit i: slot i holds a value
    std::vector<std::pair<int, int>> runs;   // free chunk runs (first chunk, count), in order
    int LargestRun() const;
  };

  void ScanFreeSpace();
  // Drops what is known of the free space: ScanFreeSpace reads it again.
  void ForgetFreeSpace();
  uint32_t AllocateUnits(uint32_t units);
  void ReleaseUnits(uint32_t firstUnit, uint32_t units, bool writeHeader);
  uint32_t WriteLarge(std::string_view value);
  uint32_t WriteSmall(std::string_view value);
  void IndexSubBlock(uint32_t unit, bool add);
  static bool Fits(const SubBlock& block, int chunks);
  void TakeChunks(SubBlock& block, int first, int count);
  void GiveChunks(SubBlock& block, int first, int count);
  [[noreturn]] void Corrupt(const char* what) const;

  TableFile file_;
  bool writable_ = false;
  bool scanned_ = false;
  // Free extents of whole units: first unit -> units, and by size.
  std::map<uint32_t, uint32_t> freeByStart_;
  std::set<std::pair<uint32_t, uint32_t>> freeBySize_;
  // Sub-allocated blocks by first unit, and those with a free slot by the
  // largest run of free chunks they have, except the one being filled
  // (current_), which short values try first.
  std::unordered_map<uint32_t, SubBlock> subBlocks_;
  std::set<std::pair<int, uint32_t>> subBlocksByRun_;
  uint32_t current_ = 0;
  // First units of the blocks that hold one value each.
  std::unordered_set<uint32_t> singleBlocks_;
  std::vector<uint8_t> scratch_;  // a block being built
};

}  // namespace engine::paradox
