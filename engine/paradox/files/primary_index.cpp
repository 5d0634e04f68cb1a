/*
 * Turns the data blocks' chain into the index file's bytes, working on in-memory images of its
 * blocks. The constructor only reads the file: it settles the block size and prepares the header,
 * and nothing is written before Rewrite. Rewrite fixes the layout first, because block numbers,
 * neighbours and sums all depend on it. It then lays every entry into the images through Patch,
 * which records what differs, and Flush sends those ranges to the file, then the header. The
 * images, sums and layout stay in memory between calls, which is what lets a later Rewrite write
 * little.
 */
#include "engine/paradox/files/primary_index.h"

#include <algorithm>

#include "engine/paradox/files/paradox_errors.h"

namespace engine::paradox {
namespace {

namespace off = header_offset;

constexpr int kIndexHeaderSize = 0x800;
constexpr int kMinEntriesPerBlock = 3;
constexpr int64_t kLargestCount = 32767;  // the count word is a Short

// Marks a block with nothing to write in dirty_.
constexpr size_t kNoRange = static_cast<size_t>(-1);

}  // namespace

PrimaryIndex::PrimaryIndex(TableFile file, const TableHeader& table, const std::string& pxFileName)
    : file_(std::move(file)), keyBytes_(table.KeyBytes()), entrySize_(keyBytes_ + 6) {
  // Only the fixed part of an older header is read; a file that is too short or of another type
  // counts as having none.
  std::vector<uint8_t> old(off::kExtension, 0);
  bool hasOld = file_.size() >= off::kExtension;
  if (hasOld) {
    file_.ReadAt(0, old.data(), old.size());
    hasOld = old[off::kFileType] == static_cast<uint8_t>(DbFileType::PrimaryIndex);
  }
  // An older index keeps its block size if that is 1 to 32 KiB; otherwise the table's is taken.
  // The size then doubles until three entries fit beside the 6-byte block header: with 400-byte
  // entries, 1 KiB holds 1018 / 400 = 2, so 2 KiB is used, which holds 5.
  int kib = hasOld && old[off::kBlockSizeKiB] >= 1 && old[off::kBlockSizeKiB] <= 32 ? old[off::kBlockSizeKiB]
                                                                                    : table.blockSizeKiB;
  while ((kib * 1024 - 6) / entrySize_ < kMinEntriesPerBlock && kib < 32) kib = std::min(32, kib * 2);
  blockSize_ = kib * 1024;
  capacity_ = static_cast<size_t>((blockSize_ - 6) / entrySize_);
  // Reached when even 32 KiB cannot hold three entries, that is, for entries above 10920 bytes. A
  // capacity above 1 is also what makes LayoutFor end, since each level must be smaller than the
  // one below.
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
    h[off::kFamilySeq] = old[off::kFamilySeq];
    std::copy(old.begin() + off::kIndexSync, old.begin() + off::kIndexSync + 4, h + off::kIndexSync);
    std::copy(old.begin() + off::kAutoIncrement, old.begin() + off::kAutoIncrement + 4, h + off::kAutoIncrement);
  } else {
    // The engine checks the index against its table through this byte.
    const int sortOrder = table.sortOrder;
    h[off::kFamilySeq] = static_cast<uint8_t>(table.raw[off::kFamilySeq] + 1);
    // The sum wraps at one byte: a change count of 254 with sort order 3 gives 254 + 5 = 259,
    // stored as 3. The other three bytes of the field stay zero.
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
  pos += 4;
  // Cut one byte short of its field, so that a zero always ends the name.
  const std::string name = pxFileName.substr(0, tableNameLength - 1);
  std::copy(name.begin(), name.end(), h + pos);
}


// Divides by the capacity, rounding up, until one block is left. With a capacity of 100, 25000
// data blocks give 250, 3 and 1; no data blocks give an empty layout, without a root.
PrimaryIndex::Layout PrimaryIndex::LayoutFor(size_t dataBlocks) const {
  Layout layout;
  for (size_t entries = dataBlocks; entries > 0;) {
    const size_t blocks = (entries + capacity_ - 1) / capacity_;
    layout.push_back(static_cast<int>(blocks));
    if (blocks == 1) break;
    entries = blocks;
  }
  return layout;
}

int PrimaryIndex::TotalBlocks() const {
  int total = 0;
  for (int blocks : layout_) total += blocks;
  return total;
}

// Numbers start at 1. With levels of 250, 3 and 1 blocks, the second level starts at 251 and the
// root is 254.
uint16_t PrimaryIndex::NumberOf(size_t level, size_t index) const {
  int number = 1;
  for (size_t l = 0; l < level; ++l) number += layout_[l];
  return static_cast<uint16_t>(number + static_cast<int>(index));
}

// With levels of 250, 3 and 1 blocks the chain runs 254, 251, 252, 253, 1, 2 and so on to 250. A 0
// stands for no neighbour, before the root and after the last block of the lowest level.
std::pair<uint16_t, uint16_t> PrimaryIndex::ChainNeighbours(size_t level, size_t index) const {
  // The chain: the root, then each level down to level 1, left to right.
  const uint16_t previous = index > 0                    ? NumberOf(level, index - 1)
                            : level + 1 < layout_.size() ? NumberOf(level + 1, layout_[level + 1] - 1)
                                                         : 0;
  const uint16_t next = index + 1 < static_cast<size_t>(layout_[level]) ? NumberOf(level, index + 1)
                        : level > 0                                       ? NumberOf(level - 1, 0)
                                                                          : 0;
  return {previous, next};
}

// Every block but the last of its level is full, so a block at `level` starts at data block index
// * capacity^(level + 1). With a capacity of 100, block 2 of level 1 starts at chain[20000].
const std::string& PrimaryIndex::FirstKeyOf(const std::vector<ChainBlock>& chain, size_t level, size_t index) const {
  size_t first = index;
  for (size_t l = 0; l <= level; ++l) first *= capacity_;
  return chain[first].firstKey;
}

// Bytes equal to the image leave the block unmarked. A block has a single range, so two distant
// changes also cover the unchanged bytes between them. The span must lie within the block.
void PrimaryIndex::Patch(uint16_t number, size_t offset, const uint8_t* bytes, size_t length) {
  std::vector<uint8_t>& image = images_[number - 1];
  if (std::equal(bytes, bytes + length, image.begin() + static_cast<std::ptrdiff_t>(offset))) return;
  std::copy(bytes, bytes + length, image.begin() + static_cast<std::ptrdiff_t>(offset));
  auto& range = dirty_[number - 1];
  if (range.first == kNoRange) range = {offset, offset + length};
  range = {std::min(range.first, offset), std::max(range.second, offset + length)};
}

void PrimaryIndex::PutEntry(uint16_t number, size_t slot, const std::string& key, uint16_t block, int64_t count) {
  entry_.resize(entrySize_);
  uint8_t* entry = entry_.data();
  std::copy(key.begin(), key.begin() + keyBytes_, entry);
  EncodeSortableInt(block, entry + keyBytes_, 2);
  // Only the stored count is capped; the sums passed to higher levels keep the full value.
  EncodeSortableInt(std::min(count, kLargestCount), entry + keyBytes_ + 2, 2);
  EncodeSortableInt(0, entry + keyBytes_ + 4, 2);
  Patch(number, 6 + slot * entrySize_, entry, entrySize_);
}

void PrimaryIndex::PutBlockHeader(size_t level, size_t index, size_t entries) {
  const auto [previous, next] = ChainNeighbours(level, index);
  uint8_t head[6];
  WriteLe16(head, next);
  WriteLe16(head + 2, previous);
  // This word is the offset of the last entry from the first, not a count: three 10-byte entries
  // give 20. A block therefore needs at least one entry.
  WriteLe16(head + 4, static_cast<uint16_t>((static_cast<int>(entries) - 1) * entrySize_));
  const uint16_t number = NumberOf(level, index);
  Patch(number, 0, head, sizeof head);
  // Bytes after the last entry are left zero.
  const size_t used = 6 + entries * entrySize_;
  const std::vector<uint8_t>& image = images_[number - 1];
  // An image kept from an earlier rewrite may have held more entries than now.
  if (!std::all_of(image.begin() + static_cast<std::ptrdiff_t>(used), image.end(), [](uint8_t b) { return b == 0; })) {
    const std::vector<uint8_t> zeros(image.size() - used, 0);
    Patch(number, used, zeros.data(), zeros.size());
  }
}

// Goes from the bottom up, because each level's counts come from the sums of the level below.
// Needs a layout of at least one level.
void PrimaryIndex::WriteLevels(const std::vector<ChainBlock>& chain) {
  // Level 1: entries of the data blocks.
  for (size_t j = 0; j < static_cast<size_t>(layout_[0]); ++j) {
    const size_t first = j * capacity_;
    // The last block takes what remains: 250 data blocks at a capacity of 100 give 100, 100 and
    // 50.
    const size_t count = std::min(chain.size() - first, capacity_);
    const uint16_t number = NumberOf(0, j);
    int64_t sum = 0;
    for (size_t i = first; i < first + count; ++i) {
      PutEntry(number, i - first, chain[i].firstKey, chain[i].number, chain[i].records);
      sum += chain[i].records;
    }
    PutBlockHeader(0, j, count);
    sums_[0][j] = sum;
  }
  // Higher levels: one entry per block below.
  for (size_t level = 1; level < layout_.size(); ++level) {
    const size_t blocksBelow = static_cast<size_t>(layout_[level - 1]);
    for (size_t child = 0; child < blocksBelow; ++child)
      PutEntry(NumberOf(level, child / capacity_), child % capacity_, FirstKeyOf(chain, level - 1, child),
               NumberOf(level - 1, child), sums_[level - 1][child]);
    for (size_t j = 0; j < static_cast<size_t>(layout_[level]); ++j) {
      const size_t first = j * capacity_;
      const size_t count = std::min(blocksBelow - first, capacity_);
      PutBlockHeader(level, j, count);
      int64_t sum = 0;
      for (size_t c = first; c < first + count; ++c) sum += sums_[level - 1][c];
      sums_[level][j] = sum;
    }
  }
}

void PrimaryIndex::StoreHeader(const std::vector<ChainBlock>& chain) {
  const int total = TotalBlocks();
  int64_t entries = static_cast<int64_t>(chain.size());
  // The root has no entry pointing to it, so its level is left out: 25000 data blocks under levels
  // of 250, 3 and 1 make 25253 entries.
  for (size_t level = 0; level + 1 < layout_.size(); ++level) entries += layout_[level];
  uint8_t* h = header_.data();
  WriteLe32(h + off::kNumRecords, static_cast<uint32_t>(entries));
  WriteLe16(h + off::kUsedBlocks, static_cast<uint16_t>(total));
  WriteLe16(h + off::kTotalBlocks, static_cast<uint16_t>(total));
  WriteLe16(h + off::kFirstBlock, static_cast<uint16_t>(total));  // the root
  // The chain ends at the last block of the lowest level, whose number equals that level's block
  // count.
  WriteLe16(h + off::kLastBlock, layout_.empty() ? 0 : static_cast<uint16_t>(layout_[0]));
  WriteLe16(h + off::kIndexRoot, static_cast<uint16_t>(total > 0 ? total : 1));
  h[off::kIndexLevels] = static_cast<uint8_t>(layout_.size());
  WriteLe16(h + off::kMaxBlocks, static_cast<uint16_t>(total));
}

void PrimaryIndex::Flush() {
  for (size_t i = 0; i < dirty_.size(); ++i) {
    auto& range = dirty_[i];
    if (range.first == kNoRange) continue;
    file_.WriteAt(kIndexHeaderSize + static_cast<int64_t>(i) * blockSize_ + static_cast<int64_t>(range.first),
                  images_[i].data() + range.first, range.second - range.first);
    range = {kNoRange, 0};
  }
  // Only the fixed part of the header changes once written.
  if (writtenHeader_.empty()) {
    file_.WriteAt(0, header_.data(), header_.size());
    writtenHeader_ = header_;
  } else if (!std::equal(header_.begin(), header_.begin() + off::kExtension, writtenHeader_.begin())) {
    file_.WriteAt(0, header_.data(), off::kExtension);
    std::copy(header_.begin(), header_.begin() + off::kExtension, writtenHeader_.begin());
  }
}

void PrimaryIndex::Rewrite(const std::vector<ChainBlock>& chain) {
  layout_ = LayoutFor(chain.size());
  const int total = TotalBlocks();
  // Block numbers are stored in 16 bits; the check comes before any image or file byte changes.
  if (total > 0xFFFF) ThrowGeneral(file_.displayName(), "index trop grand");
  // Until one rewrite has run to its end, the images cannot stand for the file's content, so
  // everything counts as unwritten.
  if (!rewritten_) {
    images_.clear();
    writtenHeader_.clear();
  }
  // A block that did not exist reads as unknown bytes: it is written whole.
  const size_t known = images_.size();
  // Images dropped here are not remembered: if the index grows again, those blocks are written
  // whole.
  if (images_.size() > static_cast<size_t>(total)) images_.resize(total);
  while (images_.size() < static_cast<size_t>(total)) images_.emplace_back(blockSize_, 0);
  dirty_.assign(total, {kNoRange, 0});
  for (size_t i = known; i < images_.size(); ++i) dirty_[i] = {0, static_cast<size_t>(blockSize_)};
  sums_.assign(layout_.size(), {});
  for (size_t level = 0; level < layout_.size(); ++level) sums_[level].assign(layout_[level], 0);
  if (total > 0) WriteLevels(chain);
  const int64_t size = kIndexHeaderSize + static_cast<int64_t>(total) * blockSize_;
  if (file_.size() > size) file_.Truncate(size);
  StoreHeader(chain);
  Flush();
  if (file_.size() != size) file_.Truncate(size);
  rewritten_ = true;
}

}  // namespace engine::paradox
