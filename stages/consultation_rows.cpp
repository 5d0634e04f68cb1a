/*
 * Answers from two structures that Add() fills together: a linearly probed hash table for patient
 * and day, and an index by identifier for dates. Rows are never removed singly, so an unused slot
 * proves that a key is absent.
 */
#include "stages/consultation_rows.h"

namespace stages {

size_t ConsultationRows::HashOf(int64_t patientsId, qint64 julianDay) {
  // The two numbers mixed (splitmix64's finaliser), so that neighbouring
  // patients and days spread over the table.
  uint64_t x = static_cast<uint64_t>(patientsId) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(julianDay);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return static_cast<size_t>(x ^ (x >> 31));
}

size_t ConsultationRows::SlotFor(int64_t patientsId, qint64 julianDay) const {
  const size_t mask = slots_.size() - 1;
  // Needs a non-empty table with a free slot, or the loop would not end; Grow() sees to both
  // before an insertion.
  for (size_t i = HashOf(patientsId, julianDay) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used || (slot.patientsId == patientsId && slot.julianDay == julianDay)) return i;
  }
}

void ConsultationRows::Grow() {
  // With 1024 slots, 716 may be taken (7160 <= 7168); an Add() after that doubles the table.
  if (!slots_.empty() && (used_ + 1) * 10 <= slots_.size() * 7) return;  // at most seven in ten taken
  std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
  old.swap(slots_);
  for (const Slot& slot : old) {
    // The mask has changed, so each entry is placed afresh.
    if (slot.used) slots_[SlotFor(slot.patientsId, slot.julianDay)] = slot;
  }
}

void ConsultationRows::Add(int64_t motconsuId, int64_t patientsId, const QDate& date) {
  Grow();
  const qint64 day = date.toJulianDay();
  Slot& slot = slots_[SlotFor(patientsId, day)];
  if (!slot.used) {  // the first row of a patient and day stays
    slot = {patientsId, day, motconsuId, true};
    ++used_;
  }
  // Recorded even when the slot kept an earlier row.
  dateById_[motconsuId] = date;
}

std::optional<int64_t> ConsultationRows::Find(int64_t patientsId, const QDate& date) const {
  // With no slots, the mask would wrap round and index outside the vector.
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[SlotFor(patientsId, date.toJulianDay())];
  if (!slot.used) return std::nullopt;
  return slot.motconsuId;
}

std::optional<QDate> ConsultationRows::DateOf(int64_t motconsuId) const {
  if (const QDate* date = dateById_.Find(motconsuId)) return *date;
  return std::nullopt;
}

void ConsultationRows::Clear() {
  std::vector<Slot>().swap(slots_);
  used_ = 0;
  dateById_.Clear();
}

}  // namespace stages
