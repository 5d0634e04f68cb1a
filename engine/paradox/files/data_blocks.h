// The records of a .DB file: a chain of fixed-size blocks after the header.
//
// Each block starts with 6 bytes: next block, previous block (0 at either
// end) and the offset of its last record (-recordSize when empty); the
// records follow, packed. Rows are numbered in chain order. A keyed table
// keeps its records in ascending key order, inside each block and along
// the chain.
//
// Every change is written through at once: the changed block bytes, then
// the header counters. Blocks are cached in memory, so reads after the
// first are free and a write never rereads the file.
//
// The chain (the header's first block, each block's next link and record
// count) changes by single stores, each made once the bytes it brings into
// the chain are written: a row is written before the count that includes
// it, a block before the link to it. Rows that already count are
// overwritten only with their old bytes kept in the journal, when one is
// set (write_journal.h). The header's other counters, the backward links
// and the free list follow the chain and may lag behind it when a process
// is killed; the next writer recomputes them (table_recovery.cpp).
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/paradox/files/table_file.h"
#include "engine/paradox/files/table_header.h"

namespace engine::paradox {

struct ChainBlock {
  uint16_t number = 0;
  int records = 0;
  std::string firstKey;  // keyed tables: the key bytes of the block's first record
};

struct RecordLocation {
  size_t chainIndex = 0;
  int slot = 0;
};

class WriteJournal;

class DataBlocks {
 public:
  DataBlocks(TableFile& file, TableHeader& header);

  // Where rows overwritten in place are kept until their change stands.
  void SetJournal(WriteJournal* journal) { journal_ = journal; }

  // Reads the chain from the file. Raises EngineError (CorruptFile) when
  // the chain leaves the file, loops, or a block announces an impossible
  // record count.
  void Load();

  int64_t RowCount() const { return rowCount_; }
  const std::vector<ChainBlock>& chain() const { return chain_; }

  // Raises EngineError when `position` is not a row.
  RecordLocation Locate(int64_t position) const;
  int64_t PositionOf(const RecordLocation& location) const;
  // The record's bytes; valid until the next call on this object.
  const uint8_t* Record(const RecordLocation& location) const;

  // Keyed tables: where a record with this key is, or would be inserted.
  RecordLocation Seek(const uint8_t* key, bool& found) const;
  // After the last record: where an unkeyed table appends.
  RecordLocation End() const;

  // Inserts before the record at `at` (or at the end of its block); a full
  // block is split, or followed by a new block when `at` is the very end.
  // Returns where the record went.
  RecordLocation Insert(const RecordLocation& at, const uint8_t* record);
  void Overwrite(const RecordLocation& at, const uint8_t* record);
  void Remove(const RecordLocation& at);
  // Removes every record: the file is cut back to its header.
  void Clear();

  // Writes the header counters.
  void WriteHeader();

  // After a writer was killed: moves the blocks without rows out of the
  // chain to the free list, sets the header's counters from the chain,
  // writes the backward links that disagree with it, and drops a free
  // list that does not go through free blocks only. The header is not
  // written.
  void RepairFromChain();

  // The chain entries changed since the last call: from `from` to `to`, or
  // from `from` to the end when entries were added or removed.
  struct IndexChanges {
    bool any = false;
    size_t from = 0;
    size_t to = 0;
    bool shifted = false;
  };
  IndexChanges TakeIndexChanges();

 private:
  // A block's bytes, read on first use. Pointers stay valid until the next
  // TrimCache, which public operations call on entry only.
  uint8_t* Block(uint16_t number) const;
  void TrimCache() const;
  void DropCache() const;
  int64_t BlockOffset(uint16_t number) const;
  void WriteBlockRange(uint16_t number, int from, int to);
  // Writes bytes [from, to) of a block over rows that count, their old
  // bytes (and the old record count, when it changes) kept in the journal
  // until the new ones are all written.
  void RewriteCountedRange(uint16_t number, int from, int to, bool countChanges);
  // Stores 2 bytes of a block (a link or its record count) in one store.
  void StoreBlockWord(uint16_t number, int offset);
  void SetBlockLinks(uint16_t number, uint16_t next, uint16_t previous);
  void SetBlockRecordCount(uint16_t number, int records);
  int RecordCountOf(const uint8_t* block) const;
  uint16_t AllocateBlock();
  void FreeBlock(uint16_t number);
  void UnlinkEmptyBlocks();
  std::string KeyOf(const uint8_t* record) const;
  void EnsureStarts(size_t upTo) const;
  void InvalidateStarts(size_t fromIndex);
  void MarkEntry(size_t index);
  void MarkShift(size_t index);
  int FileBlocks() const;

  TableFile& file_;
  TableHeader& header_;
  WriteJournal* journal_ = nullptr;
  const int recordSize_;
  const int blockSize_;
  const int capacity_;
  const int keyBytes_;

  std::vector<ChainBlock> chain_;
  std::bitset<65536> inChain_;
  int64_t rowCount_ = 0;

  mutable std::vector<int64_t> starts_;  // first row of each chain entry
  mutable size_t startsValid_ = 0;

  static constexpr size_t kSlabBlocks = 64;
  mutable std::vector<uint8_t*> cache_;  // by block number, into slabs_
  mutable std::vector<std::unique_ptr<uint8_t[]>> slabs_;
  mutable uint8_t* slabNext_ = nullptr;  // the last slab's first block not handed out
  mutable size_t slabFree_ = 0;          // and how many remain after it
  mutable size_t cachedBlocks_ = 0;
  size_t cacheLimit_;

  IndexChanges changes_;
};

}  // namespace engine::paradox
