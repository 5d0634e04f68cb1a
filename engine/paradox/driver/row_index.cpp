/*
 * Keeps a hash table of key and reference pairs, probed slot by slot from the key's hash, wrapping
 * at the end, until an empty slot. Growth keeps some slots empty, which is what ends each search
 * loop. A removal marks its slot and leaves the bytes in the buffer; the next growth drops both
 * and copies the live entries over.
 */
#include "engine/paradox/driver/row_index.h"

#include <algorithm>
#include <functional>

#include "engine/paradox/driver/key_encoding.h"

namespace engine::paradox {

namespace {

uint64_t HashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

}  // namespace

std::string RowIndex::KeyOfRow(const std::vector<Value>& row) const {
  std::string key;
  for (int field : fieldIndexes_) AppendEncodedValue(key, row[static_cast<size_t>(field)]);
  return key;
}

void RowIndex::Place(const Slot& slot) {
  // The count is a power of two, so the mask wraps the probe back to slot 0.
  const size_t mask = slots_.size() - 1;
  for (size_t i = slot.hash & mask;; i = (i + 1) & mask) {
    if (slots_[i].keyLength == kEmpty) {
      slots_[i] = slot;
      return;
    }
  }
}

void RowIndex::Grow() {
  // At most seven slots in ten taken, removed ones included.
  if (!slots_.empty() && (used_ + 1) * 10 <= slots_.size() * 7) return;
  // With 16 slots, the twelfth entry breaks the limit (120 > 112); eleven live ones then ask for
  // 32 slots. If many were removed, the size may stay or shrink.
  const size_t live = used_ - removed_;
  size_t size = 16;
  while ((live + 1) * 10 > size * 5) size *= 2;  // at most half full once grown
  std::vector<Slot> old(size);
  old.swap(slots_);
  std::string bytes;
  bytes.reserve(bytes_.size() - bytes_.size() * removed_ / std::max<size_t>(used_, 1));
  for (Slot slot : old) {
    if (slot.keyLength == kEmpty || slot.keyLength == kRemoved) continue;
    const size_t at = bytes.size();
    bytes.append(bytes_, slot.at, slot.keyLength + slot.refLength);
    slot.at = at;
    Place(slot);
  }
  bytes_.swap(bytes);
  used_ = live;
  removed_ = 0;
}

void RowIndex::Add(std::string_view key, std::string_view ref) {
  // Grow comes first because it rewrites bytes_, from whose size slot.at is then taken.
  Grow();
  Slot slot;
  slot.hash = HashOf(key);
  slot.at = bytes_.size();
  slot.keyLength = static_cast<uint32_t>(key.size());
  slot.refLength = static_cast<uint32_t>(ref.size());
  bytes_.append(key);
  bytes_.append(ref);
  Place(slot);
  ++used_;
}

void RowIndex::Remove(std::string_view key, std::string_view ref) {
  if (slots_.empty()) return;
  const uint64_t hash = HashOf(key);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask; slots_[i].keyLength != kEmpty; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.keyLength == kRemoved || slot.hash != hash || KeyOf(slot) != key || RefOf(slot) != ref) continue;
    // Marking the slot empty would cut off entries placed further along the same probe; used_
    // still counts it until the next growth.
    slot.keyLength = kRemoved;
    ++removed_;
    return;
  }
}

void RowIndex::Find(std::string_view key, std::vector<std::string>& refs) const {
  size_t found = 0;
  if (!slots_.empty()) {
    const uint64_t hash = HashOf(key);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i].keyLength != kEmpty; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.keyLength == kRemoved || slot.hash != hash || KeyOf(slot) != key) continue;
      if (found == refs.size()) refs.emplace_back();
      refs[found++].assign(RefOf(slot));
    }
  }
  refs.resize(found);
}

void RowIndex::Clear() {
  slots_.clear();
  bytes_.clear();
  used_ = 0;
  removed_ = 0;
}

}  // namespace engine::paradox
