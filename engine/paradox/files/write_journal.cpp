#include "engine/paradox/files/write_journal.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "engine/paradox/files/field_codec.h"
#include "engine/paradox/files/paradox_errors.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace engine::paradox {
namespace {

// The file: a magic word, the change counter, where the kept bytes come
// from (8 bytes) and how many they are (4), whether the index is behind
// (4), then the bytes.
constexpr char kMagic[8] = {'Q', 'N', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr int64_t kSequenceOffset = 8;
constexpr int64_t kImageOffsetOffset = 16;
constexpr int64_t kImageLengthOffset = 24;
constexpr int64_t kIndexBehindOffset = 28;
constexpr int64_t kImageBytesOffset = 32;

uint64_t ReadLe64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

void WriteLe64(uint8_t* bytes, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::string WriteJournal::PathFor(const std::string& dbPath) { return dbPath + ".qnj"; }

std::optional<WriteJournal::State> WriteJournal::Read(const std::string& dbPath, const std::string& tableName) {
  const std::string path = PathFor(dbPath);
  if (!platform::FileExists(path)) return std::nullopt;
  const std::string name = tableName + ".qnj";
  TableFile file;
  try {
    file = TableFile::Open(path, TableFile::Access::Read, name);
  } catch (const platform::Error&) {
    if (!platform::FileExists(path)) return std::nullopt;  // removed by its writer meanwhile
    throw;
  }
  uint8_t head[kImageBytesOffset];
  file.ReadAt(0, head, sizeof head);
  State state;
  // A journal still being created: no change has begun under it.
  if (file.size() < kImageBytesOffset || std::memcmp(head, kMagic, sizeof kMagic) != 0) return state;
  state.sequence = ReadLe64(head + kSequenceOffset);
  state.imageOffset = static_cast<int64_t>(ReadLe64(head + kImageOffsetOffset));
  state.indexBehind = ReadLe32(head + kIndexBehindOffset) != 0;
  if (state.UnderWay() && state.imageOffset != 0) {
    const uint32_t length = ReadLe32(head + kImageLengthOffset);
    if (state.imageOffset < 0 || kImageBytesOffset + int64_t{length} > file.size())
      ThrowCorrupt(name, "journal d'écriture illisible");
    state.image.resize(length);
    file.ReadAt(kImageBytesOffset, state.image.data(), length);
  }
  return state;
}

void WriteJournal::Remove(const std::string& dbPath) { platform::DeleteFile(PathFor(dbPath)); }

WriteJournal::WriteJournal(const std::string& dbPath, const std::string& tableName, size_t largestImage)
    : dbPath_(dbPath), largestImage_(largestImage) {
  // A counter that another journal of the same table is unlikely to have
  // had, so that a reader does not take a later writer's state for the
  // one it started from.
  sequence_ = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) & ~uint64_t{1};
  file_ = TableFile::CreateScratch(PathFor(dbPath), tableName + ".qnj");
  // Written whole once, so that the changes below are copies into the
  // mapped file rather than calls.
  std::vector<uint8_t> initial(kImageBytesOffset + largestImage, 0);
  std::memcpy(initial.data(), kMagic, sizeof kMagic);
  WriteLe64(initial.data() + kSequenceOffset, sequence_);
  file_.WriteAt(0, initial.data(), initial.size());
}

WriteJournal::~WriteJournal() {
  file_.Close();
  if (!abandoned_) platform::DeleteFile(PathFor(dbPath_));
}

void WriteJournal::StoreSequence() {
  uint8_t bytes[8];
  WriteLe64(bytes, sequence_);
  file_.StoreWord(kSequenceOffset, bytes, sizeof bytes);
}

void WriteJournal::Begin() {
  if (abandoned_) return;
  ++sequence_;
  StoreSequence();
  // A reader on another processor sees the counter odd before any change.
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

void WriteJournal::SaveImage(const TableFile& db, int64_t offset, size_t length) {
  if (abandoned_) return;
  if (length > largestImage_) ThrowGeneral(db.displayName(), "modification trop grande pour le journal");
  scratch_.resize(length);
  db.ReadAt(offset, scratch_.data(), length);
  file_.WriteAt(kImageBytesOffset, scratch_.data(), length);
  uint8_t bytes[8];
  WriteLe32(bytes, static_cast<uint32_t>(length));
  file_.StoreWord(kImageLengthOffset, bytes, 4);
  WriteLe64(bytes, static_cast<uint64_t>(offset));
  file_.StoreWord(kImageOffsetOffset, bytes, sizeof bytes);  // the bytes are kept from here
  imageKept_ = true;
  imageOffset_ = offset;
}

void WriteJournal::DropImage() {
  if (abandoned_ || !imageKept_) return;
  const uint8_t none[8] = {};
  file_.StoreWord(kImageOffsetOffset, none, sizeof none);
  imageKept_ = false;
}

void WriteJournal::PutBackImage(TableFile& db) {
  if (abandoned_ || !imageKept_) return;
  db.WriteAt(imageOffset_, scratch_.data(), scratch_.size());
}

void WriteJournal::Abandon() {
  if (abandoned_) return;
  try {
    DropImage();
  } catch (const platform::Error&) {
  }
  abandoned_ = true;
}

void WriteJournal::SetIndexBehind(bool behind) {
  if (abandoned_) return;
  uint8_t bytes[4];
  WriteLe32(bytes, behind ? 1 : 0);
  file_.StoreWord(kIndexBehindOffset, bytes, sizeof bytes);
}

void WriteJournal::End() {
  if (abandoned_) return;
  DropImage();
  std::atomic_thread_fence(std::memory_order_seq_cst);
  ++sequence_;
  StoreSequence();
}

}  // namespace engine::paradox
