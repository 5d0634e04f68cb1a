/*
 * Stores variable-length values in a file of fixed-size units, the first one a header, and returns
 * a pointer for each: its block's offset, with a low byte telling how to find the value there.
 * Long values get units of their own; short ones share a one-unit block, cut into chunks and
 * listed in its slot table. Unless the file was just created or cleared, the first write or free
 * scans it to build maps of the free space, which later calls keep in step. Reading uses none of
 * these maps, but needs the value's length from the caller.
 */
#include "engine/paradox/files/blob_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/paradox/files/field_codec.h"
#include "engine/paradox/files/paradox_errors.h"

namespace engine::paradox {
namespace {

enum BlockType : uint8_t { kHeaderBlock = 0, kSingleBlock = 2, kSubAllocatedBlock = 3, kFreeBlock = 4 };

// Low byte of a pointer to a value with a block of its own; for a shared block it is a slot number
// below kSlots.
constexpr uint32_t kSinglePointerTag = 0xFF;
constexpr uint32_t kMaxUnits = 0xFFFF;
constexpr int kSingleHeaderBytes = 9;
constexpr int kSlotTableOffset = 12;
constexpr int kSlotBytes = 5;
constexpr uint16_t kModificationNumber = 1;
constexpr size_t kLargestSubAllocated = 2048;
constexpr uint32_t kGrowthUnits = 16;

}  // namespace

int BlobFile::SubBlock::LargestRun() const {
  int largest = 0;
  for (const auto& run : runs) largest = std::max(largest, run.second);
  return largest;
}

BlobFile::BlobFile(TableFile file, bool writable) : file_(std::move(file)), writable_(writable) {}

BlobFile BlobFile::Create(const std::string& path, const std::string& displayName) {
  BlobFile blobs(TableFile::CreateNew(path, displayName), true);
  std::vector<uint8_t> header(kUnit, 0);
  header[0] = kHeaderBlock;
  WriteLe16(&header[1], 1);
  WriteLe16(&header[3], 1);
  const uint8_t constant[] = {0x82, 0x73, 0x02, 0x00, 0x29, 0x00};
  std::memcpy(&header[5], constant, sizeof constant);
  WriteLe16(&header[0x0B], 0x1000);
  WriteLe16(&header[0x0D], 0x1000);
  header[0x10] = 0x10;
  WriteLe16(&header[0x11], kSlots);
  WriteLe16(&header[0x13], kLargestSubAllocated);
  WriteLe16(&header[0x29], 0x02A1);
  blobs.file_.WriteAt(0, header.data(), header.size());
  blobs.scanned_ = true;
  return blobs;
}

void BlobFile::Corrupt(const char* what) const { ThrowCorrupt(file_.displayName(), what); }

std::string BlobFile::Read(uint32_t pointer, uint32_t length) const {
  const uint32_t offset = pointer & ~uint32_t{0xFF};
  const uint32_t index = pointer & 0xFF;
  if (offset < kUnit || offset % kUnit != 0 || offset >= static_cast<uint64_t>(file_.size()))
    Corrupt("pointeur de mémo hors du fichier");
  uint8_t head[kSlotTableOffset];
  file_.ReadAt(offset, head, sizeof head);
  uint64_t start = 0;
  if (head[0] == kSingleBlock) {
    if (index != kSinglePointerTag) Corrupt("pointeur de mémo invalide");
    const uint32_t units = ReadLe16(head + 1);
    // The caller's length must match the one stored with the value; 64-bit arithmetic keeps the
    // sum from wrapping before it is compared.
    if (ReadLe32(head + 3) != length || uint64_t{kSingleHeaderBytes} + length > uint64_t{units} * kUnit)
      Corrupt("longueur de mémo incohérente");
    start = uint64_t{offset} + kSingleHeaderBytes;
  } else if (head[0] == kSubAllocatedBlock) {
    if (index >= kSlots) Corrupt("pointeur de mémo invalide");
    uint8_t slot[kSlotBytes];
    file_.ReadAt(offset + kSlotTableOffset + kSlotBytes * index, slot, sizeof slot);
    const int chunks = slot[1];
    const int lastBytes = slot[4];
    if (slot[0] == 0 || chunks == 0 || lastBytes < 1 || lastBytes > kChunk) Corrupt("emplacement de mémo vide");
    // The chunks before the last are full: 3 chunks with 5 bytes in the last make 2 * kChunk + 5
    // bytes.
    const uint32_t slotLength = static_cast<uint32_t>((chunks - 1) * kChunk + lastBytes);
    if (slotLength != length || slot[0] * kChunk + slotLength > kUnit) Corrupt("longueur de mémo incohérente");
    start = uint64_t{offset} + slot[0] * kChunk;
  } else {
    Corrupt("bloc de mémo inattendu");
  }
  if (start + length > static_cast<uint64_t>(file_.size())) Corrupt("mémo coupé par la fin du fichier");
  std::string value(length, '\0');
  file_.ReadAt(static_cast<int64_t>(start), value.data(), length);
  return value;
}

void BlobFile::ScanFreeSpace() {
  if (scanned_) return;
  const uint32_t endUnit = static_cast<uint32_t>((file_.size() + kUnit - 1) / kUnit);
  std::vector<uint8_t> block(kUnit);
  // Steps from block to block by their unit counts; a count of zero would loop forever, hence the
  // checks below.
  for (uint32_t unit = 1; unit < endUnit;) {
    uint8_t head[3];
    file_.ReadAt(int64_t{unit} * kUnit, head, sizeof head);
    const uint32_t units = ReadLe16(head + 1);
    switch (head[0]) {
      case kSingleBlock:
        if (units == 0) Corrupt("bloc de mémo de taille nulle");
        singleBlocks_.insert(unit);
        unit += units;
        break;
      case kFreeBlock:
        if (units == 0) Corrupt("bloc libre de taille nulle");
        // A count that runs past the end is clipped to it. No header is written, as the file
        // already marks these units free; neighbours merge in memory alone.
        ReleaseUnits(unit, std::min(units, endUnit - unit), false);
        unit += units;
        break;
      case kSubAllocatedBlock: {
        file_.ReadAt(int64_t{unit} * kUnit, block.data(), kUnit);
        SubBlock sub;
        std::vector<bool> used(kChunksPerBlock, false);
        for (int i = 0; i < kSlots; ++i) {
          const uint8_t* slot = &block[kSlotTableOffset + kSlotBytes * i];
          if (slot[0] == 0) continue;
          if (slot[0] < kFirstDataChunk || slot[0] + slot[1] > kChunksPerBlock) Corrupt("emplacement de mémo invalide");
          sub.usedSlots |= uint64_t{1} << i;
          for (int c = slot[0]; c < slot[0] + slot[1]; ++c) used[c] = true;
        }
        // The gaps between used chunks become runs in ascending order, which GiveChunks relies on.
        for (int c = kFirstDataChunk; c < kChunksPerBlock;) {
          if (used[c]) {
            ++c;
            continue;
          }
          int end = c;
          while (end < kChunksPerBlock && !used[end]) ++end;
          sub.runs.push_back({c, end - c});
          c = end;
        }
        subBlocks_[unit] = std::move(sub);
        IndexSubBlock(unit, true);
        unit += 1;
        break;
      }
      default:
        Corrupt("bloc de mémo de type inconnu");
    }
  }
  scanned_ = true;
}

// The key comes from the block's present state, so an entry must be erased before its runs or
// slots change and added again after, as Free does; otherwise the erase would miss it.
void BlobFile::IndexSubBlock(uint32_t unit, bool add) {
  const SubBlock& sub = subBlocks_.at(unit);
  if (sub.usedSlots == ~uint64_t{0}) return;  // no free slot: not a candidate
  const std::pair<int, uint32_t> key{sub.LargestRun(), unit};
  if (add)
    subBlocksByRun_.insert(key);
  else
    subBlocksByRun_.erase(key);
}

uint32_t BlobFile::AllocateUnits(uint32_t units) {
  // Best fit: the smallest free block that is large enough, the lowest in the file among equals.
  auto fit = freeBySize_.lower_bound({units, 0});
  const auto endUnit = static_cast<uint32_t>((file_.size() + kUnit - 1) / kUnit);
  if (fit == freeBySize_.end() && units == 1 && endUnit >= 2 * kGrowthUnits) {
    // A large file grows by several units at once for the short values,
    // the spare ones making a free block at its end.
    static const std::vector<uint8_t> zeros(static_cast<size_t>(kGrowthUnits) * kUnit, 0);
    // With 40 units in the file, units 40 to 55 are added; the caller gets 40 and the other 15
    // stay free.
    file_.WriteAt(int64_t{endUnit} * kUnit, zeros.data(), zeros.size());
    ReleaseUnits(endUnit, kGrowthUnits, true);
    fit = freeBySize_.lower_bound({units, 0});
  }
  // Nothing is reserved in this case: the caller must write the whole block before the next
  // allocation, which extends the file.
  if (fit == freeBySize_.end()) return endUnit;
  const uint32_t size = fit->first;
  const uint32_t start = fit->second;
  freeBySize_.erase(fit);
  freeByStart_.erase(start);
  if (size > units) ReleaseUnits(start + units, size - units, true);
  return start;
}

void BlobFile::ReleaseUnits(uint32_t first, uint32_t units, bool writeHeader) {
  // Freeing units 7 and 8 between free blocks at 5 (two units) and 9 (one) leaves one block of
  // five units at 5. Blocks whose sum would pass kMaxUnits stay separate, since the two-byte count
  // could not hold it. Both maps describe the same blocks and must change together.
  auto next = freeByStart_.find(first + units);
  if (next != freeByStart_.end() && units + next->second <= kMaxUnits) {
    units += next->second;
    freeBySize_.erase({next->second, next->first});
    freeByStart_.erase(next);
  }
  auto after = freeByStart_.lower_bound(first);
  if (after != freeByStart_.begin()) {
    auto previous = std::prev(after);
    if (previous->first + previous->second == first && previous->second + units <= kMaxUnits) {
      first = previous->first;
      units += previous->second;
      freeBySize_.erase({previous->second, previous->first});
      freeByStart_.erase(previous);
    }
  }
  freeByStart_[first] = units;
  freeBySize_.insert({units, first});
  if (writeHeader) {
    uint8_t head[3] = {kFreeBlock, 0, 0};
    WriteLe16(head + 1, static_cast<uint16_t>(units));
    file_.WriteAt(int64_t{first} * kUnit, head, sizeof head);
  }
}

uint32_t BlobFile::Write(std::string_view value) {
  if (!writable_) ThrowGeneral(file_.displayName(), "fichier ouvert en lecture seule");
  ScanFreeSpace();
  return value.size() > kLargestSubAllocated ? WriteLarge(value) : WriteSmall(value);
}

uint32_t BlobFile::WriteLarge(std::string_view value) {
  // The header takes room too: kUnit - 9 bytes fit in one unit, one byte more takes two.
  const uint64_t units = (kSingleHeaderBytes + value.size() + kUnit - 1) / kUnit;
  if (units > kMaxUnits) ThrowGeneral(file_.displayName(), "valeur de mémo trop longue");
  const uint32_t unit = AllocateUnits(static_cast<uint32_t>(units));
  // Its header, the value and the zeros to the end of its last unit, each
  // written where it goes: a value of tens of megabytes is not copied into
  // a block first.
  uint8_t head[kSingleHeaderBytes];
  head[0] = kSingleBlock;
  WriteLe16(&head[1], static_cast<uint16_t>(units));
  WriteLe32(&head[3], static_cast<uint32_t>(value.size()));
  WriteLe16(&head[7], kModificationNumber);
  int64_t at = int64_t{unit} * kUnit;
  file_.WriteAt(at, head, sizeof head);
  at += kSingleHeaderBytes;
  file_.WriteAt(at, value.data(), value.size());
  at += static_cast<int64_t>(value.size());
  static const std::vector<uint8_t> zeros(kUnit, 0);
  // Filling the last unit keeps the file a whole number of units when the block is at its end, and
  // covers old bytes in reused space.
  const auto tail = static_cast<size_t>(int64_t{unit + static_cast<uint32_t>(units)} * kUnit - at);
  if (tail > 0) file_.WriteAt(at, zeros.data(), tail);
  singleBlocks_.insert(unit);
  return unit * kUnit | kSinglePointerTag;
}

void BlobFile::TakeChunks(SubBlock& block, int first, int count) {
  // `first` must be the start of a run of at least `count` chunks, as WriteSmall makes sure; the
  // chunks come off its front.
  const auto run = std::find_if(block.runs.begin(), block.runs.end(),
                                [first](const std::pair<int, int>& r) { return r.first == first; });
  if (run->second > count)
    *run = {first + count, run->second - count};
  else
    block.runs.erase(run);
}

void BlobFile::GiveChunks(SubBlock& block, int first, int count) {
  // Runs stay sorted, and touching ones are joined: giving chunks 25 to 29 between runs 21-24 and
  // 30-39 leaves one run, 21-39.
  auto next = std::lower_bound(block.runs.begin(), block.runs.end(), std::make_pair(first, 0));
  if (next != block.runs.end() && next->first == first + count) {
    count += next->second;
    next = block.runs.erase(next);
  }
  if (next != block.runs.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == first) {
      previous->second += count;
      return;
    }
  }
  block.runs.insert(next, {first, count});
}

bool BlobFile::Fits(const SubBlock& block, int chunks) {
  return block.usedSlots != ~uint64_t{0} && block.LargestRun() >= chunks;
}

uint32_t BlobFile::WriteSmall(std::string_view value) {
  const int chunks = static_cast<int>((value.size() + kChunk - 1) / kChunk);
  bool fresh = false;
  // The current block is kept out of subBlocksByRun_, so consecutive short values fill it without
  // reindexing. When a value does not fit, the block goes back under its present largest run, and
  // the one with the smallest sufficient run replaces it, or else a new one. Zero means no current
  // block, unit 0 being the header.
  if (current_ == 0 || !Fits(subBlocks_.at(current_), chunks)) {
    if (current_ != 0) IndexSubBlock(current_, true);
    const auto candidate = subBlocksByRun_.lower_bound({chunks, 0});
    if (candidate != subBlocksByRun_.end()) {
      current_ = candidate->second;
      subBlocksByRun_.erase(candidate);
    } else {
      current_ = AllocateUnits(1);
      SubBlock sub;
      sub.runs.push_back({kFirstDataChunk, kChunksPerBlock - kFirstDataChunk});
      subBlocks_[current_] = std::move(sub);
      fresh = true;
    }
  }
  const uint32_t unit = current_;
  SubBlock& sub = subBlocks_.at(unit);
  // Slots are taken from the highest down; the search ends because Fits, the index and a new block
  // each ensure a free slot.
  int slot = kSlots - 1;
  while (sub.usedSlots & (uint64_t{1} << slot)) --slot;
  const auto run = std::find_if(sub.runs.begin(), sub.runs.end(),
                                [chunks](const std::pair<int, int>& r) { return r.second >= chunks; });
  const int firstChunk = run->first;
  TakeChunks(sub, firstChunk, chunks);
  sub.usedSlots |= uint64_t{1} << slot;

  uint8_t slotBytes[kSlotBytes];
  slotBytes[0] = static_cast<uint8_t>(firstChunk);
  slotBytes[1] = static_cast<uint8_t>(chunks);
  WriteLe16(slotBytes + 2, kModificationNumber);
  // 2 * kChunk + 5 bytes give 3 chunks and 5 here, while exactly 2 * kChunk give 2 chunks and
  // kChunk, not 0.
  slotBytes[4] = static_cast<uint8_t>(value.size() - static_cast<size_t>(chunks - 1) * kChunk);
  const int64_t base = int64_t{unit} * kUnit;
  if (fresh) {
    std::vector<uint8_t>& block = scratch_;
    // A new block is written whole, because its unit may hold old bytes or lie past the end of the
    // file.
    block.assign(kUnit, 0);
    block[0] = kSubAllocatedBlock;
    WriteLe16(&block[1], 1);
    std::memcpy(&block[kSlotTableOffset + kSlotBytes * slot], slotBytes, kSlotBytes);
    std::memcpy(&block[firstChunk * kChunk], value.data(), value.size());
    file_.WriteAt(base, block.data(), block.size());
  } else {
    // The value goes before its slot, so that a failure in between leaves no slot in the file
    // pointing at missing data.
    file_.WriteAt(base + firstChunk * kChunk, value.data(), value.size());
    file_.WriteAt(base + kSlotTableOffset + kSlotBytes * slot, slotBytes, kSlotBytes);
  }
  return unit * kUnit | static_cast<uint32_t>(slot);
}

void BlobFile::Free(uint32_t pointer) {
  if (!writable_) ThrowGeneral(file_.displayName(), "fichier ouvert en lecture seule");
  ScanFreeSpace();
  const uint32_t offset = pointer & ~uint32_t{0xFF};
  const uint32_t index = pointer & 0xFF;
  if (offset < kUnit || offset % kUnit != 0 || offset >= static_cast<uint64_t>(file_.size()))
    Corrupt("pointeur de mémo hors du fichier");
  const uint32_t unit = offset / kUnit;
  uint8_t head[3];
  file_.ReadAt(offset, head, sizeof head);
  if (head[0] == kSingleBlock && index == kSinglePointerTag) {
    const uint32_t units = ReadLe16(head + 1);
    // The set is what catches a second free: when the freed units were merged into the block
    // before them, their old header still reads as a single block.
    if (singleBlocks_.erase(unit) == 0) Corrupt("pointeur de mémo invalide");
    ReleaseUnits(unit, units, true);
    return;
  }
  const auto found = subBlocks_.find(unit);
  if (head[0] != kSubAllocatedBlock || index >= kSlots || found == subBlocks_.end() ||
      !(found->second.usedSlots & (uint64_t{1} << index)))
    Corrupt("pointeur de mémo invalide");
  uint8_t slot[kSlotBytes];
  file_.ReadAt(offset + kSlotTableOffset + kSlotBytes * index, slot, sizeof slot);
  SubBlock& sub = found->second;
  const bool indexed = unit != current_;
  if (indexed) IndexSubBlock(unit, false);
  GiveChunks(sub, slot[0], slot[1]);
  sub.usedSlots &= ~(uint64_t{1} << index);
  // A first byte of zero marks a slot as free, for Read and for the scan.
  const uint8_t empty[kSlotBytes] = {};
  file_.WriteAt(offset + kSlotTableOffset + kSlotBytes * index, empty, sizeof empty);
  // With its last value gone the block becomes a plain free unit. `sub` refers into the erased
  // entry and must not be used after it; current_ must be reset too, or the next short write would
  // look up a block that is gone.
  if (sub.usedSlots == 0) {
    subBlocks_.erase(found);
    if (!indexed) current_ = 0;
    ReleaseUnits(unit, 1, true);
  } else if (indexed) {
    IndexSubBlock(unit, true);
  }
}

void BlobFile::Clear() {
  file_.Truncate(kUnit);
  // Must come before scanned_ is set, since it resets it.
  ForgetFreeSpace();
  scanned_ = true;  // a file of its header alone has no free space to read
}

void BlobFile::CutBackTo(int64_t size) {
  if (file_.size() > size) file_.Truncate(size);
  // Done even when nothing is cut, so the next write or free scans the file again.
  ForgetFreeSpace();
}

void BlobFile::ForgetFreeSpace() {
  freeByStart_.clear();
  freeBySize_.clear();
  subBlocks_.clear();
  subBlocksByRun_.clear();
  singleBlocks_.clear();
  current_ = 0;
  scanned_ = false;
}

}  // namespace engine::paradox
