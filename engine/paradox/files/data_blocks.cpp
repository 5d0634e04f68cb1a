/*
 * Keeps a table's records in fixed-size blocks linked into a chain, with each chained block's
 * number, record count and first key held in memory. Load must run before lookups and changes.
 * Lookups search the in-memory chain and then read the one block they need through a cache of
 * whole blocks. Insert, Overwrite and Remove edit the cached block, write the touched bytes in a
 * deliberate order, and bring the chain, the row count and the pending index changes into line.
 * The table header is shared by reference, and its changed counters reach the file through
 * WriteHeader.
 */
#include "engine/paradox/files/data_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "engine/paradox/files/paradox_errors.h"
#include "engine/paradox/files/write_journal.h"

namespace engine::paradox {
namespace {

// Three little-endian 16-bit words: the next block at 0, the previous block at 2, and at 4 the
// offset of the last record from the first.
constexpr int kBlockHeaderBytes = 6;
// 64 MiB of cached blocks: 16384 blocks of 4 KiB, for example.
constexpr size_t kCacheBytes = size_t{64} << 20;
// Block numbers are 16-bit and start at 1, as 0 ends a chain or the free list.
constexpr int kMaxBlocks = 0xFFFF;

// Keys sort as unsigned bytes, so the chain must be in that order for Seek to work.
int CompareKeys(const uint8_t* a, const uint8_t* b, int length) { return std::memcmp(a, b, length); }

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Gives the memory its pages at once, in one call rather than one fault
// per page as the blocks are filled. Best effort: older systems do not
// know the advice.
void ProvideMemory(uint8_t* memory, size_t bytes) {
  // madvise needs a page-aligned start, so the range shrinks to the pages wholly inside it: 0x3000
  // bytes at 0x1800 give 0x2000 to 0x4000. The partial pages at both ends are filled by ordinary
  // faults.
  constexpr uintptr_t kPage = 4096;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(memory) + kPage - 1) / kPage * kPage;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(memory) + bytes) / kPage * kPage;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

}  // namespace

// The record and block sizes are copied here once, so the header's layout must be final before
// this runs. Its counters are used through the reference and changed in place.
DataBlocks::DataBlocks(TableFile& file, TableHeader& header)
    : file_(file),
      header_(header),
      recordSize_(header.recordSize),
      blockSize_(header.BlockSize()),
      capacity_(header.RecordsPerBlock()),
      keyBytes_(header.KeyBytes()),
      cacheLimit_(std::max<size_t>(16, kCacheBytes / header.BlockSize())) {}

// Block 1 starts right after the header: with a header of 2048 bytes and blocks of 4096, block 3
// starts at 2048 + 2 * 4096 = 10240.
int64_t DataBlocks::BlockOffset(uint16_t number) const {
  return header_.headerSize + static_cast<int64_t>(number - 1) * blockSize_;
}

// Rounds up, so a last block that is only partly in the file still counts. The result stays within
// what a 16-bit block number can reach.
int DataBlocks::FileBlocks() const {
  const int64_t dataBytes = file_.size() - header_.headerSize;
  if (dataBytes <= 0) return 0;
  return static_cast<int>(std::min<int64_t>((dataBytes + blockSize_ - 1) / blockSize_, kMaxBlocks));
}

int DataBlocks::RecordCountOf(const uint8_t* block) const {
  // Read as signed because an empty block stores minus one record size. With records of 100 bytes,
  // 900 means 10 records and -100 means none.
  const auto lastOffset = static_cast<int16_t>(ReadLe16(block + 4));
  if (lastOffset < 0) return 0;
  if (lastOffset % recordSize_ != 0 || lastOffset / recordSize_ + 1 > capacity_)
    ThrowCorrupt(file_.displayName(), "nombre d'enregistrements d'un bloc invalide");
  return lastOffset / recordSize_ + 1;
}

// Rebuilds the in-memory state from the file, dropping cached blocks and pending index changes.
// Only the header and first key of each block are read, so opening a large table does not read its
// records.
void DataBlocks::Load() {
  chain_.clear();
  inChain_.reset();
  rowCount_ = 0;
  const int fileBlocks = FileBlocks();
  std::vector<uint8_t> head(kBlockHeaderBytes + keyBytes_);
  std::string previousKey(keyBytes_, '\0');  // an empty block sorts with the block before it
  for (uint16_t number = header_.firstBlock; number != 0;) {
    // Checked before inChain_ and the read, so a bad link stops here. The inChain_ test below ends
    // a chain that loops back on itself.
    if (number > fileBlocks) ThrowCorrupt(file_.displayName(), "bloc hors du fichier");
    if (inChain_[number]) ThrowCorrupt(file_.displayName(), "chaîne de blocs en boucle");
    inChain_[number] = true;
    file_.ReadAt(BlockOffset(number), head.data(), head.size());
    ChainBlock entry;
    entry.number = number;
    entry.records = RecordCountOf(head.data());
    // An empty block takes the key before it so that the first keys stay in order for the binary
    // search in Seek.
    if (keyBytes_ > 0)
      entry.firstKey = entry.records > 0 ? KeyOf(head.data() + kBlockHeaderBytes) : previousKey;
    previousKey = entry.firstKey;
    rowCount_ += entry.records;
    chain_.push_back(std::move(entry));
    number = ReadLe16(head.data());
  }
  // Only the size is set here; EnsureStarts fills in the values when a position is first needed.
  starts_.assign(chain_.size(), 0);
  startsValid_ = 0;
  DropCache();
  // One more than the block count, because the cache is indexed by block number and number 0 is
  // not used.
  cache_.resize(static_cast<size_t>(fileBlocks) + 1);
  changes_ = {};
}

// The pointer stays valid until DropCache, even when cache_ is resized, since blocks live in slabs
// that do not move. Changes made through it stay in memory until a write call stores them.
uint8_t* DataBlocks::Block(uint16_t number) const {
  if (number >= cache_.size()) cache_.resize(static_cast<size_t>(number) + 1);
  if (cache_[number] == nullptr) {
    if (slabFree_ == 0) {
      // Slabs grow with the cache, from one block to kSlabBlocks.
      slabFree_ = std::clamp<size_t>(cachedBlocks_, 1, kSlabBlocks);
      // Starting from an empty cache, slabs hold 1, 1, 2, 4, 8 blocks and so on: each matches the
      // number already cached, up to the limit.
      const size_t bytes = slabFree_ * static_cast<size_t>(blockSize_);
      slabs_.emplace_back(new uint8_t[bytes]);
      slabNext_ = slabs_.back().get();
      ProvideMemory(slabNext_, bytes);
    }
    // Taken only once read: a read that fails caches nothing.
    file_.ReadAt(BlockOffset(number), slabNext_, blockSize_);
    cache_[number] = slabNext_;
    slabNext_ += blockSize_;
    --slabFree_;
    ++cachedBlocks_;
  }
  return cache_[number];
}

// Drops the whole cache once it is full. Operations call this at their start and Block does not,
// because a method may hold pointers to several blocks at once and dropping the cache would leave
// them dangling.
void DataBlocks::TrimCache() const {
  if (cachedBlocks_ >= cacheLimit_) DropCache();
}

void DataBlocks::DropCache() const {
  std::fill(cache_.begin(), cache_.end(), nullptr);
  slabs_.clear();
  slabNext_ = nullptr;
  slabFree_ = 0;
  cachedBlocks_ = 0;
}

// Stores bytes from..to, with `to` excluded, out of the cached copy, which must hold the new
// content already.
void DataBlocks::WriteBlockRange(uint16_t number, int from, int to) {
  file_.WriteAt(BlockOffset(number) + from, Block(number) + from, to - from);
}

void DataBlocks::StoreBlockWord(uint16_t number, int offset) {
  file_.StoreWord(BlockOffset(number) + offset, Block(number) + offset, 2);
}

// Callers have changed the cached block by now, but the file still has the old bytes, and those
// are what the journal image must cover while the rows are rewritten. For a range of 206 to 506
// with a changed count, the image covers 4 to 506.
void DataBlocks::RewriteCountedRange(uint16_t number, int from, int to, bool countChanges) {
  // A changed record count (bytes 4-5) is kept with the rows.
  const int kept = countChanges ? std::min(from, 4) : from;
  if (journal_ != nullptr) journal_->SaveImage(file_, BlockOffset(number) + kept, static_cast<size_t>(to - kept));
  WriteBlockRange(number, from, to);
  // When the range starts at 0 it already contains the count, so no separate store is needed.
  if (countChanges && from > 4) StoreBlockWord(number, 4);
  if (journal_ != nullptr) journal_->DropImage();
}

// Changes only the cached block; the caller writes it out. The same holds for SetBlockRecordCount.
void DataBlocks::SetBlockLinks(uint16_t number, uint16_t next, uint16_t previous) {
  uint8_t* block = Block(number);
  WriteLe16(block, next);
  WriteLe16(block + 2, previous);
}

void DataBlocks::SetBlockRecordCount(uint16_t number, int records) {
  // Zero records give minus one record size, the mark of an empty block that RecordCountOf reads
  // as none.
  WriteLe16(Block(number) + 4, static_cast<uint16_t>((records - 1) * recordSize_));
}

// The key is the leading bytes of the record. The length is passed explicitly because a key may
// contain zero bytes.
std::string DataBlocks::KeyOf(const uint8_t* record) const {
  return std::string(reinterpret_cast<const char*>(record), keyBytes_);
}

// starts_[i] is the position of block i's first row, and the first startsValid_ entries are right.
// Blocks of 3, 5 and 2 rows give 0, 3 and 8. Entries are computed only as far as asked, so a
// series of inserts does not recompute the whole list each time.
void DataBlocks::EnsureStarts(size_t upTo) const {
  for (; startsValid_ <= upTo && startsValid_ < chain_.size(); ++startsValid_) {
    const size_t i = startsValid_;
    starts_[i] = i == 0 ? 0 : starts_[i - 1] + chain_[i - 1].records;
  }
}

// A changed count in block i leaves starts_[i] itself right, which is why callers pass i + 1.
void DataBlocks::InvalidateStarts(size_t fromIndex) { startsValid_ = std::min(startsValid_, fromIndex); }

// Widens one range to cover every touched entry, so entries between two distant changes are
// included too.
void DataBlocks::MarkEntry(size_t index) {
  if (!changes_.any) {
    changes_ = {true, index, index, false};
    return;
  }
  changes_.from = std::min(changes_.from, index);
  changes_.to = std::max(changes_.to, index);
}

// For changes that add or remove chain entries, after which the later entries have new indexes.
void DataBlocks::MarkShift(size_t index) {
  MarkEntry(index);
  changes_.shifted = true;
}

// Hands over the pending changes and resets them, so a second call returns an empty set unless
// something changed in between.
DataBlocks::IndexChanges DataBlocks::TakeIndexChanges() { return std::exchange(changes_, IndexChanges{}); }

RecordLocation DataBlocks::Locate(int64_t position) const {
  if (position < 0 || position >= rowCount_)
    ThrowGeneral(file_.displayName(), "la ligne " + std::to_string(position) + " n'existe pas");
  EnsureStarts(chain_.size() - 1);
  // Finds the last block that starts at or before the position. With 3, 0 and 2 rows the starts
  // are 0, 3 and 3, so position 3 lands in the third block and skips the empty one.
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), position);
  const size_t index = static_cast<size_t>(it - starts_.begin()) - 1;
  return {index, static_cast<int>(position - starts_[index])};
}

int64_t DataBlocks::PositionOf(const RecordLocation& location) const {
  if (chain_.empty()) return 0;
  EnsureStarts(location.chainIndex);
  return starts_[location.chainIndex] + location.slot;
}

// The pointer leads into the cache, and a later call that trims the cache may end its life, so
// copy the record if it must last.
const uint8_t* DataBlocks::Record(const RecordLocation& location) const {
  TrimCache();
  return Block(chain_[location.chainIndex].number) + kBlockHeaderBytes +
         static_cast<size_t>(location.slot) * recordSize_;
}

// One past the last row, which is where an append goes; PositionOf turns it into the row count.
RecordLocation DataBlocks::End() const {
  if (chain_.empty()) return {};
  return {chain_.size() - 1, chain_.back().records};
}

// When the key is absent, the result is the place where Insert would keep the order, possibly one
// past the last record of a block. Needs a keyed table.
RecordLocation DataBlocks::Seek(const uint8_t* key, bool& found) const {
  found = false;
  if (chain_.empty()) return {};
  TrimCache();
  // The last block whose first key is not above the key.
  const auto after = std::upper_bound(chain_.begin(), chain_.end(), key,
                                      [this](const uint8_t* k, const ChainBlock& block) {
                                        return CompareKeys(k, Bytes(block.firstKey), keyBytes_) < 0;
                                      });
  // The key is below every first key, so it belongs at the very start.
  if (after == chain_.begin()) return {};
  size_t index = static_cast<size_t>(after - chain_.begin()) - 1;
  while (index > 0 && chain_[index].records == 0) --index;
  const uint8_t* records = Block(chain_[index].number) + kBlockHeaderBytes;
  // A lower bound: ends at the first record whose key is not below the one sought, or at the
  // record count.
  int low = 0, high = chain_[index].records;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (CompareKeys(records + static_cast<size_t>(mid) * recordSize_, key, keyBytes_) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  found = low < chain_[index].records &&
          CompareKeys(records + static_cast<size_t>(low) * recordSize_, key, keyBytes_) == 0;
  return {index, low};
}

// Takes a block from the free list if there is one, otherwise the next number at the end. The
// header changes stay in memory until the caller runs WriteHeader, and the caller marks the block
// in inChain_.
uint16_t DataBlocks::AllocateBlock() {
  const uint16_t free = header_.firstFreeBlock;
  if (free != 0) {
    if (free <= header_.totalBlocks && free <= FileBlocks() && !inChain_[free]) {
      uint8_t head[kBlockHeaderBytes];
      file_.ReadAt(BlockOffset(free), head, sizeof head);
      const uint16_t nextFree = ReadLe16(head);
      // The next free block is checked before it becomes the new head; a bad link ends the list
      // there.
      header_.firstFreeBlock = nextFree <= header_.totalBlocks && !inChain_[nextFree] ? nextFree : 0;
      return free;
    }
    header_.firstFreeBlock = 0;  // a damaged free list only loses the space it held
  }
  if (header_.totalBlocks >= kMaxBlocks)
    ThrowGeneral(file_.displayName(), "la table est pleine (65535 blocs)");
  return ++header_.totalBlocks;
}

// Reuses the next link for the free list, so the block must have left the chain before this call.
// Removing its entry from chain_ is left to the caller.
void DataBlocks::FreeBlock(uint16_t number) {
  uint8_t* block = Block(number);
  WriteLe16(block, header_.firstFreeBlock);
  WriteLe16(block + 2, 0);
  WriteLe16(block + 4, static_cast<uint16_t>(-recordSize_));
  WriteBlockRange(number, 0, kBlockHeaderBytes);
  header_.firstFreeBlock = number;
  inChain_[number] = false;
  --header_.usedBlocks;
}

void DataBlocks::WriteHeader() {
  header_.StoreCounters();
  // The first block is where the chain starts: stored alone, before the
  // counters that follow the chain.
  file_.StoreWord(header_offset::kFirstBlock, header_.raw.data() + header_offset::kFirstBlock, 2);
  file_.WriteAt(0, header_.raw.data(), header_.CounterBytes());
}

// Takes the chain that Load read as the truth and sets counters, back links and free list to match
// it. The counters change in memory only; this does not write the header.
void DataBlocks::RepairFromChain() {
  TrimCache();
  UnlinkEmptyBlocks();
  header_.numRecords = static_cast<uint32_t>(rowCount_);
  header_.usedBlocks = static_cast<uint16_t>(chain_.size());
  header_.lastBlock = chain_.empty() ? 0 : chain_.back().number;
  uint16_t previous = 0;
  for (const ChainBlock& entry : chain_) {
    // AllocateBlock hands out totalBlocks + 1, so a total below a number in use would give out a
    // live block.
    header_.totalBlocks = std::max(header_.totalBlocks, entry.number);
    uint8_t* block = Block(entry.number);
    if (ReadLe16(block + 2) != previous) {
      WriteLe16(block + 2, previous);
      WriteBlockRange(entry.number, 2, 4);
    }
    previous = entry.number;
  }
  // With no blocks in use the total is 0, so the check below also rejects any free list that is
  // left.
  if (chain_.empty()) header_.totalBlocks = 0;
  // A free list that leads anywhere but through free blocks is dropped:
  // the space it held is lost rather than used twice.
  const int fileBlocks = FileBlocks();
  std::bitset<65536> seen;
  for (uint16_t number = header_.firstFreeBlock; number != 0;) {
    uint8_t head[kBlockHeaderBytes];
    const bool valid = number <= header_.totalBlocks && number <= fileBlocks && !inChain_[number] && !seen[number];
    if (valid) file_.ReadAt(BlockOffset(number), head, sizeof head);
    // `head` is filled only when the number is valid, so that test must come first. A real free
    // block carries the empty mark set by FreeBlock.
    if (!valid || static_cast<int16_t>(ReadLe16(head + 4)) != -recordSize_) {
      header_.firstFreeBlock = 0;
      break;
    }
    seen[number] = true;
    number = ReadLe16(head);
  }
}

// A change that starts a block links it empty, then writes its first row:
// stopped in between, it leaves a block without rows in the chain, where
// no reader expects one. It goes to the free list.
void DataBlocks::UnlinkEmptyBlocks() {
  // Runs backwards so that erasing an entry does not move those still to visit. The next link
  // comes from chain_, where empty blocks further on are already gone, so neighbouring empty
  // blocks come out correctly.
  for (size_t index = chain_.size(); index-- > 0;) {
    if (chain_[index].records > 0) continue;
    const uint16_t next = index + 1 < chain_.size() ? chain_[index + 1].number : 0;
    if (index == 0) {
      header_.firstBlock = next;
    } else {
      const uint16_t previous = chain_[index - 1].number;
      WriteLe16(Block(previous), next);
      WriteBlockRange(previous, 0, 2);
    }
    FreeBlock(chain_[index].number);
    chain_.erase(chain_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  starts_.assign(chain_.size(), 0);
  startsValid_ = 0;
}

// The slot may be from 0 to the block's record count. The returned location can differ from `at`,
// since a split may move the row's place to the new block.
RecordLocation DataBlocks::Insert(const RecordLocation& at, const uint8_t* record) {
  TrimCache();
  if (chain_.empty()) {
    const uint16_t number = AllocateBlock();
    uint8_t* block = Block(number);
    std::memset(block, 0, blockSize_);
    SetBlockLinks(number, 0, 0);
    SetBlockRecordCount(number, 1);
    std::memcpy(block + kBlockHeaderBytes, record, recordSize_);
    // The block is written before the header that points at it, so a stop in between leaves the
    // table empty rather than pointing at a block not yet filled.
    WriteBlockRange(number, 0, blockSize_);
    chain_.push_back({number, 1, keyBytes_ ? KeyOf(record) : std::string()});
    inChain_[number] = true;
    starts_.assign(1, 0);
    startsValid_ = 0;
    header_.firstBlock = header_.lastBlock = number;
    ++header_.usedBlocks;
    ++header_.numRecords;
    ++rowCount_;
    WriteHeader();
    MarkShift(0);
    return {0, 0};
  }

  RecordLocation target = at;
  ChainBlock* entry = &chain_[target.chainIndex];
  if (entry->records >= capacity_) {
    const bool atVeryEnd = target.chainIndex + 1 == chain_.size() && target.slot == entry->records;
    const uint16_t oldNumber = entry->number;
    const uint16_t number = AllocateBlock();
    uint8_t* oldBlock = Block(oldNumber);
    const uint16_t oldNext = ReadLe16(oldBlock);
    // A block that follows the last one starts empty; a split moves the
    // upper half of the full block into the new one.
    const int keep = atVeryEnd ? entry->records : entry->records / 2;
    // A full block of 11 keeps 5 and moves 6; after an append at the very end nothing moves.
    const int moved = entry->records - keep;
    uint8_t* block = Block(number);
    std::memset(block, 0, blockSize_);
    std::memcpy(block + kBlockHeaderBytes, oldBlock + kBlockHeaderBytes + static_cast<size_t>(keep) * recordSize_,
                static_cast<size_t>(moved) * recordSize_);
    SetBlockLinks(number, oldNext, oldNumber);
    SetBlockRecordCount(number, moved);
    // Written in full before any link leads to it: a stop here leaves only an unreachable block,
    // with the old chain intact.
    WriteBlockRange(number, 0, blockSize_);

    // The link to the new block and the count that leaves the moved rows
    // to it, in one store (with the first record's first bytes, unchanged).
    WriteLe16(oldBlock, number);
    SetBlockRecordCount(oldNumber, keep);
    file_.StoreWord(BlockOffset(oldNumber), oldBlock, 8);
    if (oldNext != 0) {
      WriteLe16(Block(oldNext) + 2, number);
      WriteBlockRange(oldNext, 2, 4);
    } else {
      header_.lastBlock = number;
    }
    ++header_.usedBlocks;
    inChain_[number] = true;

    ChainBlock added{number, moved, std::string()};
    // A new block without rows borrows the key before it for the moment; the row inserted below at
    // slot 0 then sets the real one.
    if (keyBytes_) added.firstKey = moved > 0 ? KeyOf(block + kBlockHeaderBytes) : chain_[target.chainIndex].firstKey;
    chain_[target.chainIndex].records = keep;
    chain_.insert(chain_.begin() + static_cast<std::ptrdiff_t>(target.chainIndex) + 1, std::move(added));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(target.chainIndex) + 1, 0);
    InvalidateStarts(target.chainIndex + 1);
    MarkShift(target.chainIndex);
    // With keep = 5, slot 7 becomes slot 2 of the new block, while slot 5 stays as the end of the
    // old one.
    if (target.slot > keep || atVeryEnd) {
      target.slot -= keep;
      ++target.chainIndex;
    }
    entry = &chain_[target.chainIndex];
  }

  const uint16_t number = entry->number;
  uint8_t* block = Block(number);
  uint8_t* slot = block + kBlockHeaderBytes + static_cast<size_t>(target.slot) * recordSize_;
  // Opens a gap of one record; memmove, because source and target overlap.
  std::memmove(slot + recordSize_, slot, static_cast<size_t>(entry->records - target.slot) * recordSize_);
  std::memcpy(slot, record, recordSize_);
  ++entry->records;
  SetBlockRecordCount(number, entry->records);
  const int from = kBlockHeaderBytes + target.slot * recordSize_;
  const int to = kBlockHeaderBytes + entry->records * recordSize_;
  if (target.slot + 1 == entry->records) {
    WriteBlockRange(number, from, to);  // after the rows that count: the count takes it in
    StoreBlockWord(number, 4);
  } else {
    // Rows already counted are shifted here, so a half-done write would damage them, hence the
    // journal.
    RewriteCountedRange(number, from, to, true);
  }
  if (keyBytes_ && target.slot == 0) entry->firstKey = KeyOf(record);
  ++header_.numRecords;
  ++rowCount_;
  WriteHeader();
  InvalidateStarts(target.chainIndex + 1);
  MarkEntry(target.chainIndex);
  return target;
}

void DataBlocks::Overwrite(const RecordLocation& at, const uint8_t* record) {
  TrimCache();
  const uint16_t number = chain_[at.chainIndex].number;
  const int from = kBlockHeaderBytes + at.slot * recordSize_;
  std::memcpy(Block(number) + from, record, recordSize_);
  // The count is unchanged, so the image covers just this record.
  RewriteCountedRange(number, from, from + recordSize_, false);
  if (keyBytes_ && at.slot == 0) {
    chain_[at.chainIndex].firstKey = KeyOf(record);
    MarkEntry(at.chainIndex);
  }
}

void DataBlocks::Remove(const RecordLocation& at) {
  TrimCache();
  ChainBlock& entry = chain_[at.chainIndex];
  const uint16_t number = entry.number;
  if (entry.records > 1) {
    uint8_t* block = Block(number);
    uint8_t* slot = block + kBlockHeaderBytes + static_cast<size_t>(at.slot) * recordSize_;
    // Closes the gap over the removed record. The old last record stays in the block's bytes,
    // outside the count.
    std::memmove(slot, slot + recordSize_, static_cast<size_t>(entry.records - at.slot - 1) * recordSize_);
    --entry.records;
    SetBlockRecordCount(number, entry.records);
    if (at.slot == entry.records)
      StoreBlockWord(number, 4);  // the last row: leaving the count is enough
    else
      RewriteCountedRange(number, kBlockHeaderBytes + at.slot * recordSize_,
                          kBlockHeaderBytes + entry.records * recordSize_, true);
    if (keyBytes_ && at.slot == 0) entry.firstKey = KeyOf(block + kBlockHeaderBytes);
    MarkEntry(at.chainIndex);
  } else if (chain_.size() == 1) {
    Clear();
    return;
  } else if (at.chainIndex == 0) {
    // The chain keeps its first block: the second block's records move into it.
    const ChainBlock second = chain_[1];
    // The second block's content is copied out first, as its block is about to be freed.
    uint8_t* secondBlock = Block(second.number);
    std::vector<uint8_t> content(secondBlock, secondBlock + blockSize_);
    uint8_t* first = Block(number);
    const uint16_t after = ReadLe16(content.data());
    std::memcpy(first + kBlockHeaderBytes, content.data() + kBlockHeaderBytes,
                static_cast<size_t>(second.records) * recordSize_);
    SetBlockLinks(number, after, 0);
    // The last-record offset is copied as it stands, which also carries over the mark of an empty
    // block.
    WriteLe16(first + 4, ReadLe16(content.data() + 4));
    // The second block leaves the chain with this write; it is freed after.
    RewriteCountedRange(number, 0, kBlockHeaderBytes + std::max(second.records, 1) * recordSize_, true);
    if (after != 0) {
      WriteLe16(Block(after) + 2, number);
      WriteBlockRange(after, 2, 4);
    } else {
      header_.lastBlock = number;
    }
    FreeBlock(second.number);
    chain_[0].records = second.records;
    chain_[0].firstKey = second.firstKey;
    chain_.erase(chain_.begin() + 1);
    starts_.erase(starts_.begin() + 1);
    InvalidateStarts(1);
    MarkShift(0);
  } else {
    const uint16_t previous = chain_[at.chainIndex - 1].number;
    const uint16_t next = ReadLe16(Block(number));
    WriteLe16(Block(previous), next);
    // This one store takes the block out of the chain; only then may FreeBlock overwrite its
    // links.
    StoreBlockWord(previous, 0);
    if (next != 0) {
      WriteLe16(Block(next) + 2, previous);
      WriteBlockRange(next, 2, 4);
    } else {
      header_.lastBlock = previous;
    }
    FreeBlock(number);
    chain_.erase(chain_.begin() + static_cast<std::ptrdiff_t>(at.chainIndex));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(at.chainIndex));
    InvalidateStarts(at.chainIndex);
    // Marked from the block before, because the removed one may have been the last and its index
    // may no longer exist.
    MarkShift(at.chainIndex - 1);
  }
  --header_.numRecords;
  --rowCount_;
  InvalidateStarts(at.chainIndex + 1);
  WriteHeader();
}

void DataBlocks::Clear() {
  // The chain is emptied at its start, before its blocks go.
  header_.numRecords = 0;
  // A total of 0 makes the next insert start again at block 1, right after the header.
  header_.usedBlocks = header_.totalBlocks = 0;
  header_.firstBlock = header_.lastBlock = 0;
  header_.firstFreeBlock = 0;
  WriteHeader();
  // Comes after the header write: a stop in between leaves an empty table with unused bytes behind
  // it, not a header pointing past the end of the file.
  file_.Truncate(header_.headerSize);
  chain_.clear();
  inChain_.reset();
  starts_.clear();
  startsValid_ = 0;
  rowCount_ = 0;
  DropCache();
  MarkShift(0);
}

}  // namespace engine::paradox
