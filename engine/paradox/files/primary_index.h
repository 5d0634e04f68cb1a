// The .PX file of a keyed table: a tree over the data blocks that lets a
// reader find a key without scanning the table.
//
// Level 1 holds one entry per data block, in chain order: the block's first
// key, its number and its record count. Each higher level holds one entry
// per block of the level below (first key, block number, records covered),
// up to a single root block. Entries are records of the key fields followed
// by three Short-encoded words: block number, count, 0.
//
// Blocks are numbered level by level from level 1 (the root is the last);
// their chain runs from the root down, level by level, which is the order
// in which readers that do not walk the tree expect the levels.
//
// The index is rebuilt from the data chain, which is authoritative: the
// table writes it once its changes are done (table_impl.h), the first time
// whole, later only the bytes that changed since.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/paradox/files/data_blocks.h"
#include "engine/paradox/files/table_file.h"
#include "engine/paradox/files/table_header.h"

namespace engine::paradox {

class PrimaryIndex {
 public:
  // `file` is the .PX opened for writing, empty or holding an older index
  // whose family bytes (0x12, 0x2C-0x2F, 0x49) are kept. `table` is only
  // read here.
  PrimaryIndex(TableFile file, const TableHeader& table, const std::string& pxFileName);

  // Brings the whole file in line with the chain.
  void Rewrite(const std::vector<ChainBlock>& chain);

  TableFile& file() { return file_; }

 private:
  // How many blocks each level has, level 1 first; the last level is the root.
  using Layout = std::vector<int>;

  Layout LayoutFor(size_t dataBlocks) const;
  int TotalBlocks() const;
  uint16_t NumberOf(size_t level, size_t index) const;  // level 0 is level 1 of the format
  std::pair<uint16_t, uint16_t> ChainNeighbours(size_t level, size_t index) const;
  const std::string& FirstKeyOf(const std::vector<ChainBlock>& chain, size_t level, size_t index) const;

  // Puts every entry of every level in the blocks' images.
  void WriteLevels(const std::vector<ChainBlock>& chain);
  void PutEntry(uint16_t number, size_t slot, const std::string& key, uint16_t block, int64_t count);
  void PutBlockHeader(size_t level, size_t index, size_t entries);
  void Patch(uint16_t number, size_t offset, const uint8_t* bytes, size_t length);
  void StoreHeader(const std::vector<ChainBlock>& chain);
  void Flush();

  TableFile file_;
  int keyBytes_;
  int entrySize_;
  int blockSize_;
  size_t capacity_;
  bool rewritten_ = false;
  Layout layout_;
  std::vector<std::vector<int64_t>> sums_;   // records under each block, by level
  std::vector<std::vector<uint8_t>> images_;  // each block as the file holds it, by number - 1
  std::vector<std::pair<size_t, size_t>> dirty_;  // changed byte range of each block, by number - 1
  std::vector<uint8_t> header_;
  std::vector<uint8_t> writtenHeader_;
  std::vector<uint8_t> entry_;  // scratch for one entry
};

}  // namespace engine::paradox
