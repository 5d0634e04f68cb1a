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
// first write after opening rewrites the whole file; later writes rewrite
// only the index blocks whose bytes changed, and the header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/paradox/data_blocks.h"
#include "engine/paradox/table_file.h"
#include "engine/paradox/table_header.h"

namespace engine::paradox {

class PrimaryIndex {
 public:
  // `file` is the .PX opened for writing, empty or holding an older index
  // whose family bytes (0x12, 0x2C-0x2F, 0x49) are kept. `table` is only
  // read here.
  PrimaryIndex(TableFile file, const TableHeader& table, const std::string& pxFileName);

  // Brings the file in line with the chain after the given changes.
  void Update(const std::vector<ChainBlock>& chain, const DataBlocks::IndexChanges& changes);
  // Rewrites the whole file from the chain.
  void Rewrite(const std::vector<ChainBlock>& chain);

  TableFile& file() { return file_; }

 private:
  struct Entry {
    const std::string* key;
    uint16_t block;
    int64_t count;
  };
  struct Layout {
    std::vector<int> blocksPerLevel;  // level 1 first
    int TotalBlocks() const;
    // The blocks before and after `number` in the chain (0: none).
    std::pair<uint16_t, uint16_t> ChainNeighbours(int number) const;
    uint16_t FirstInChain() const;
    uint16_t LastInChain() const;
  };

  Layout ComputeLayout(size_t leafEntries) const;
  void BuildHeader(const std::vector<ChainBlock>& chain, const Layout& layout);
  std::vector<std::vector<Entry>> UpperLevels(const std::vector<ChainBlock>& chain, const Layout& layout) const;
  void SerializeBlock(uint16_t number, const Layout& layout, const std::vector<Entry>& entries, size_t first,
                      size_t count, std::vector<uint8_t>& out) const;
  void WriteBlockIfChanged(uint16_t number, const std::vector<uint8_t>& bytes);
  void WriteHeaderIfChanged();
  void WriteLeaves(const std::vector<ChainBlock>& chain, const Layout& layout, int firstLeaf, int lastLeaf);
  void WriteUpperLevels(const std::vector<ChainBlock>& chain, const Layout& layout);

  TableFile file_;
  int keyBytes_;
  int entrySize_;
  int blockSize_;
  int capacity_;
  bool rewritten_ = false;
  Layout layout_;
  std::vector<int64_t> leafSums_;
  std::vector<uint8_t> header_;
  std::vector<uint8_t> writtenHeader_;
  std::vector<std::vector<uint8_t>> written_;  // bytes on disk of each block, by number - 1
};

}  // namespace engine::paradox
