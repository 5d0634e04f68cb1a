/*
 * Builds a table's primary index from its chain of data blocks, as a tree in which an entry holds
 * a block's first key, its number and its record count. The constructor settles the block size and
 * prepares the header in memory; Rewrite then lays out the tree and writes it whole, and Update
 * touches just the leaves that changed when the tree keeps its shape. Leaves are written before
 * the upper levels, which add up the leaf sums, and the header goes last. Copies of the written
 * blocks and header are kept so that later calls write differences rather than whole blocks.
 */
#include "engine/paradox/primary_index.h"

#include <algorithm>

#include "engine/paradox/paradox_errors.h"

namespace engine::paradox {
namespace {

namespace off = header_offset;

// Index block n starts at this size plus (n - 1) times the block size.
constexpr int kIndexHeaderSize = 0x800;
constexpr int kMinEntriesPerBlock = 3;
constexpr int64_t kLargestCount = 32767;  // the count word is a Short

// Fills keyBytes + 6 bytes. The key must hold at least keyBytes bytes. The count is capped here
// and not in the sums, so a block over 40000 records shows 32767 while its parent still adds
// 40000.
void PutEntry(uint8_t* at, const std::string& key, int keyBytes, uint16_t block, int64_t count) {
  std::copy(key.begin(), key.begin() + keyBytes, at);
  EncodeSortableInt(block, at + keyBytes, 2);
  EncodeSortableInt(std::min(count, kLargestCount), at + keyBytes + 2, 2);
  EncodeSortableInt(0, at + keyBytes + 4, 2);
}

}  // namespace

int PrimaryIndex::Layout::TotalBlocks() const {
  int total = 0;
  for (int blocks : blocksPerLevel) total += blocks;
  return total;
}

// Blocks are numbered from the leaves up but chained from the top down. With 5, 2 and 1 blocks per
// level, the leaves are 1 to 5, the middle level 6 and 7, the top 8, and the chain runs 8, 6, 7,
// 1, 2, 3, 4, 5. Block 7 therefore has neighbours 6 and 1. A missing neighbour is 0.
std::pair<uint16_t, uint16_t> PrimaryIndex::Layout::ChainNeighbours(int number) const {
  // Chain positions: the top level first, level 1 last.
  std::vector<int> firstNumber(blocksPerLevel.size()), firstPosition(blocksPerLevel.size());
  int numberBase = 1;
  for (size_t level = 0; level < blocksPerLevel.size(); ++level) {
    firstNumber[level] = numberBase;
    numberBase += blocksPerLevel[level];
  }
  int positionBase = 0;
  for (size_t level = blocksPerLevel.size(); level-- > 0;) {
    firstPosition[level] = positionBase;
    positionBase += blocksPerLevel[level];
  }
  auto numberAt = [&](int position) -> uint16_t {
    for (size_t level = 0; level < blocksPerLevel.size(); ++level)
      if (position >= firstPosition[level] && position < firstPosition[level] + blocksPerLevel[level])
        return static_cast<uint16_t>(firstNumber[level] + position - firstPosition[level]);
    return 0;
  };
  for (size_t level = 0; level < blocksPerLevel.size(); ++level) {
    if (number >= firstNumber[level] && number < firstNumber[level] + blocksPerLevel[level]) {
      const int position = firstPosition[level] + number - firstNumber[level];
      return {numberAt(position - 1), numberAt(position + 1)};
    }
  }
  return {0, 0};
}

// ComputeLayout ends on a level of one block, which takes the highest number and heads the chain.
uint16_t PrimaryIndex::Layout::FirstInChain() const { return static_cast<uint16_t>(TotalBlocks()); }

uint16_t PrimaryIndex::Layout::LastInChain() const {
  return blocksPerLevel.empty() ? 0 : static_cast<uint16_t>(blocksPerLevel[0]);
}

// Nothing is written here: the header waits in memory for Rewrite. Members are initialised in the
// order the class declares them, so keyBytes_ has to be declared before entrySize_, which is
// computed from it.
PrimaryIndex::PrimaryIndex(TableFile file, const TableHeader& table, const std::string& pxFileName)
    : file_(std::move(file)), keyBytes_(table.KeyBytes()), entrySize_(keyBytes_ + 6) {
  std::vector<uint8_t> old(off::kExtension, 0);
  bool hasOld = file_.size() >= off::kExtension;
  if (hasOld) {
    file_.ReadAt(0, old.data(), old.size());
    hasOld = old[off::kFileType] == static_cast<uint8_t>(DbFileType::PrimaryIndex);
  }
  // An existing index keeps its block size if it lies between 1 and 32 KiB; otherwise the table's
  // is the starting point. The size then doubles until three entries fit. With 406-byte entries, 1
  // KiB holds (1024 - 6) / 406 = 2, so 2 KiB is taken, which holds 5.
  int kib = hasOld && old[off::kBlockSizeKiB] >= 1 && old[off::kBlockSizeKiB] <= 32 ? old[off::kBlockSizeKiB]
                                                                                    : table.blockSizeKiB;
  while ((kib * 1024 - 6) / entrySize_ < kMinEntriesPerBlock && kib < 32) kib = std::min(32, kib * 2);
  blockSize_ = kib * 1024;
  capacity_ = (blockSize_ - 6) / entrySize_;
  if (capacity_ < kMinEntriesPerBlock) ThrowUnsupported(pxFileName, "clé primaire trop longue");

  const int keyFields = table.keyFields;
  const int tableNameLength = table.fileVersionId >= 12 ? 261 : 79;
  header_.assign(kIndexHeaderSize, 0);
  uint8_t* h = header_.data();
  WriteLe16(h + off::kRecordSize, static_cast<uint16_t>(entrySize_));
  WriteLe16(h + off::kHeaderSize, kIndexHeaderSize);
  h[off::kFileType] = static_cast<uint8_t>(DbFileType::PrimaryIndex);
  h[off::kBlockSizeKiB] = static_cast<uint8_t>(kib);
  WriteLe16(h + off::kNumFields, static_cast<uint16_t>(keyFields));
  h[off::kSortOrder] = static_cast<uint8_t>(table.sortOrder);
  h[off::kFileVersion] = static_cast<uint8_t>(table.fileVersionId);
  if (hasOld) {
    // These values are carried over from the old header, so rebuilding an index does not change
    // them.
    h[off::kFamilySeq] = old[off::kFamilySeq];
    std::copy(old.begin() + off::kIndexSync, old.begin() + off::kIndexSync + 4, h + off::kIndexSync);
    std::copy(old.begin() + off::kAutoIncrement, old.begin() + off::kAutoIncrement + 4, h + off::kAutoIncrement);
  } else {
    // The engine checks the index against its table through this byte.
    const int sortOrder = table.sortOrder;
    h[off::kFamilySeq] = static_cast<uint8_t>(table.raw[off::kFamilySeq] + 1);
    // The sum is cut to one byte: a count of 250 with sort order 10 gives 250 + 12 = 262, stored
    // as 6.
    h[off::kIndexSync] =
        static_cast<uint8_t>(table.raw[off::kChangeCount1] + (sortOrder == 0 ? 0 : sortOrder + 2));
    WriteLe32(h + off::kAutoIncrement, 1);
  }
  WriteLe16(h + off::kRealHeaderSize, static_cast<uint16_t>(off::kExtension + 2 * keyFields + 4 + tableNameLength));
  int pos = off::kExtension;
  for (int i = 0; i < keyFields; ++i) {
    h[pos++] = static_cast<uint8_t>(table.fields[i].type);
    h[pos++] = static_cast<uint8_t>(table.fields[i].size);
  }
  // These four bytes stay zero, and kRealHeaderSize above counts them. Any change to this part has
  // to be made in both places.
  pos += 4;
  // Cut one short of the field, so that a zero byte from the cleared header still ends the name.
  const std::string name = pxFileName.substr(0, tableNameLength - 1);
  std::copy(name.begin(), name.end(), h + pos);
}

// Rounds up at each level until one block is left. With room for 3 entries, 14 entries need 5
// leaves, then 2 blocks, then 1. No entries give no levels. The constructor's minimum of three
// entries per block makes the levels shrink, so the loop ends.
PrimaryIndex::Layout PrimaryIndex::ComputeLayout(size_t leafEntries) const {
  Layout layout;
  size_t entries = leafEntries;
  while (entries > 0) {
    const size_t blocks = (entries + capacity_ - 1) / capacity_;
    layout.blocksPerLevel.push_back(static_cast<int>(blocks));
    if (blocks == 1) break;
    entries = blocks;
  }
  return layout;
}

void PrimaryIndex::BuildHeader(const std::vector<ChainBlock>& chain, const Layout& layout) {
  const int total = layout.TotalBlocks();
  int64_t entries = static_cast<int64_t>(chain.size());
  // Blocks below the top have an entry in the level above, so they count as well: 14 leaf entries
  // with levels 5, 2 and 1 make 14 + 5 + 2 = 21.
  for (size_t i = 0; i + 1 < layout.blocksPerLevel.size(); ++i) entries += layout.blocksPerLevel[i];
  uint8_t* h = header_.data();
  WriteLe32(h + off::kNumRecords, static_cast<uint32_t>(entries));
  WriteLe16(h + off::kUsedBlocks, static_cast<uint16_t>(total));
  WriteLe16(h + off::kTotalBlocks, static_cast<uint16_t>(total));
  WriteLe16(h + off::kFirstBlock, layout.FirstInChain());
  WriteLe16(h + off::kLastBlock, layout.LastInChain());
  // The top block has the highest number, so the total is also the root; an empty index gives 1.
  WriteLe16(h + off::kIndexRoot, static_cast<uint16_t>(total > 0 ? total : 1));
  h[off::kIndexLevels] = static_cast<uint8_t>(layout.blocksPerLevel.size());
  WriteLe16(h + off::kMaxBlocks, static_cast<uint16_t>(total));
}

// Result i holds the entries that go into the blocks of level i + 1; a single leaf gives no
// result. leafSums_ must be up to date for the whole leaf level, including leaves not rewritten
// this time. The entries point at keys inside the chain, which must stay unchanged while they are
// in use.
std::vector<std::vector<PrimaryIndex::Entry>> PrimaryIndex::UpperLevels(const std::vector<ChainBlock>& chain,
                                                                         const Layout& layout) const {
  std::vector<std::vector<Entry>> levels;
  const int leaves = layout.blocksPerLevel.empty() ? 0 : layout.blocksPerLevel[0];
  std::vector<Entry> below;  // one entry per block of the current level
  for (int j = 0; j < leaves; ++j)
    below.push_back({&chain[static_cast<size_t>(j) * capacity_].firstKey, static_cast<uint16_t>(j + 1), leafSums_[j]});
  int base = leaves;
  for (size_t level = 1; level < layout.blocksPerLevel.size(); ++level) {
    std::vector<Entry> next;
    for (int j = 0; j < layout.blocksPerLevel[level]; ++j) {
      const size_t first = static_cast<size_t>(j) * capacity_;
      const size_t last = std::min(below.size(), first + capacity_);
      int64_t sum = 0;
      for (size_t i = first; i < last; ++i) sum += below[i].count;
      next.push_back({below[first].key, static_cast<uint16_t>(base + j + 1), sum});
    }
    levels.push_back(std::move(below));
    below = std::move(next);
    base += layout.blocksPerLevel[level];
  }
  return levels;
}

void PrimaryIndex::SerializeBlock(uint16_t number, const Layout& layout, const std::vector<Entry>& entries,
                                  size_t first, size_t count, std::vector<uint8_t>& out) const {
  out.assign(blockSize_, 0);
  const auto [previous, next] = layout.ChainNeighbours(number);
  WriteLe16(out.data(), next);
  WriteLe16(out.data() + 2, previous);
  // The third word is where the last entry starts, counted from the first: three entries of 10
  // bytes give 20. WriteLeaves lays out its blocks the same way, so the two must change together.
  WriteLe16(out.data() + 4, static_cast<uint16_t>((static_cast<int>(count) - 1) * entrySize_));
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = entries[first + i];
    PutEntry(out.data() + 6 + i * entrySize_, *e.key, keyBytes_, e.block, e.count);
  }
}

void PrimaryIndex::WriteBlockIfChanged(uint16_t number, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t>& old = written_[number - 1];
  const int64_t offset = kIndexHeaderSize + static_cast<int64_t>(number - 1) * blockSize_;
  // An empty copy means the block has not been written yet, so it goes out whole. Otherwise the
  // write covers the first to the last differing byte: differences at 4 and 9 write 6 bytes, equal
  // ones between them included.
  if (old.size() != bytes.size()) {
    file_.WriteAt(offset, bytes.data(), bytes.size());
  } else {
    size_t from = 0, to = bytes.size();
    while (from < to && old[from] == bytes[from]) ++from;
    if (from == to) return;
    while (to > from && old[to - 1] == bytes[to - 1]) --to;
    file_.WriteAt(offset + static_cast<int64_t>(from), bytes.data() + from, to - from);
  }
  // Copied after the write, so that a write that raises does not leave the new bytes recorded as
  // being in the file.
  old = bytes;
}

void PrimaryIndex::WriteHeaderIfChanged() {
  if (writtenHeader_ == header_) return;
  file_.WriteAt(0, header_.data(), header_.size());
  writtenHeader_ = header_;
}

// Both leaf bounds are included, and leafSums_ must already have one place per leaf.
void PrimaryIndex::WriteLeaves(const std::vector<ChainBlock>& chain, const Layout& layout, int firstLeaf,
                               int lastLeaf) {
  std::vector<uint8_t> bytes;
  for (int j = firstLeaf; j <= lastLeaf; ++j) {
    const size_t first = static_cast<size_t>(j) * capacity_;
    // The last leaf takes what remains: with room for 3, the fifth leaf of 14 entries holds 14 -
    // 12 = 2.
    const size_t count = std::min(chain.size() - first, static_cast<size_t>(capacity_));
    int64_t sum = 0;
    for (size_t i = first; i < first + count; ++i) sum += chain[i].records;
    leafSums_[j] = sum;
    bytes.assign(blockSize_, 0);
    const auto number = static_cast<uint16_t>(j + 1);
    const auto [previous, next] = layout.ChainNeighbours(number);
    WriteLe16(bytes.data(), next);
    WriteLe16(bytes.data() + 2, previous);
    WriteLe16(bytes.data() + 4, static_cast<uint16_t>((static_cast<int>(count) - 1) * entrySize_));
    for (size_t i = 0; i < count; ++i)
      PutEntry(bytes.data() + 6 + i * entrySize_, chain[first + i].firstKey, keyBytes_, chain[first + i].number,
               chain[first + i].records);
    WriteBlockIfChanged(number, bytes);
  }
}

// Needs at least one leaf. The upper blocks are all built again, but WriteBlockIfChanged leaves
// those with the same bytes alone.
void PrimaryIndex::WriteUpperLevels(const std::vector<ChainBlock>& chain, const Layout& layout) {
  const auto levels = UpperLevels(chain, layout);
  int base = layout.blocksPerLevel[0];
  std::vector<uint8_t> bytes;
  for (size_t level = 0; level < levels.size(); ++level) {
    const std::vector<Entry>& entries = levels[level];
    for (int j = 0; j < layout.blocksPerLevel[level + 1]; ++j) {
      const size_t first = static_cast<size_t>(j) * capacity_;
      const size_t count = std::min(entries.size() - first, static_cast<size_t>(capacity_));
      SerializeBlock(static_cast<uint16_t>(base + j + 1), layout, entries, first, count, bytes);
      WriteBlockIfChanged(static_cast<uint16_t>(base + j + 1), bytes);
    }
    base += layout.blocksPerLevel[level + 1];
  }
}

void PrimaryIndex::Rewrite(const std::vector<ChainBlock>& chain) {
  const Layout layout = ComputeLayout(chain.size());
  const int total = layout.TotalBlocks();
  // Block numbers are stored in 16 bits.
  if (total > 0xFFFF) ThrowGeneral(file_.displayName(), "index trop grand");
  // On the first run nothing is known of the file's contents, so the copies are dropped and every
  // block is written. Later runs keep the copies of blocks whose numbers remain.
  if (!rewritten_) written_.clear();
  written_.resize(total);
  leafSums_.assign(layout.blocksPerLevel.empty() ? 0 : layout.blocksPerLevel[0], 0);
  if (total > 0) {
    WriteLeaves(chain, layout, 0, layout.blocksPerLevel[0] - 1);
    WriteUpperLevels(chain, layout);
  }
  const int64_t size = kIndexHeaderSize + static_cast<int64_t>(total) * blockSize_;
  // Cuts off blocks that a larger index left behind.
  if (file_.size() != size) file_.Truncate(size);
  BuildHeader(chain, layout);
  if (!rewritten_) writtenHeader_.clear();
  WriteHeaderIfChanged();
  layout_ = layout;
  // Set last: if the first Rewrite raises, the next Update starts again from nothing.
  rewritten_ = true;
}

void PrimaryIndex::Update(const std::vector<ChainBlock>& chain, const DataBlocks::IndexChanges& changes) {
  if (!rewritten_) {
    Rewrite(chain);
    return;
  }
  if (!changes.any) return;
  const Layout layout = ComputeLayout(chain.size());
  // With the same number of blocks per level, links and numbers stay put and untouched leaves
  // remain right. With room for 3, going from 13 to 14 entries keeps 5 leaves, while going from 15
  // to 16 needs a sixth and a rewrite.
  if (chain.empty() || layout.blocksPerLevel != layout_.blocksPerLevel) {
    Rewrite(chain);
    return;
  }
  const int leaves = layout.blocksPerLevel[0];
  // An index just past the last entry is brought back to the last leaf: 15 / 3 = 5 becomes 4 when
  // there are 5 leaves.
  const int firstLeaf = std::min(static_cast<int>(changes.from / capacity_), leaves - 1);
  // When entries have shifted, the leaves after the change hold different entries too, so writing
  // goes on to the end.
  const int lastLeaf = changes.shifted ? leaves - 1 : std::min(static_cast<int>(changes.to / capacity_), leaves - 1);
  WriteLeaves(chain, layout, firstLeaf, lastLeaf);
  WriteUpperLevels(chain, layout);
  BuildHeader(chain, layout);
  WriteHeaderIfChanged();
}

}  // namespace engine::paradox
