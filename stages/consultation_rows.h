// The MOTCONSU rows written in this run, kept beside the base so that no
// statement is needed per record to find them again: the row that holds a
// patient's consultations of one day, and each row's date.
//
// The run starts from a purged MOTCONSU and is its only writer, so what this
// answers is what a count or a select on the base would.
#pragma once

#include <QDate>
#include <cstdint>
#include <optional>
#include <vector>

#include "stages/id_indexed.h"

namespace stages {

class ConsultationRows {
 public:
  // A row written with that identifier, patient and date.
  void Add(int64_t motconsuId, int64_t patientsId, const QDate& date);
  // The identifier of the row of that patient and date, if one was written.
  std::optional<int64_t> Find(int64_t patientsId, const QDate& date) const;
  // The date of a written row.
  std::optional<QDate> DateOf(int64_t motconsuId) const;
  void Clear();

 private:
  // One open-addressed table of (patient, day) -> identifier: a lookup per
  // record costs one probe of memory, not a bucket and a node.
  struct Slot {
    int64_t patientsId = 0;
    qint64 julianDay = 0;
    int64_t motconsuId = 0;
    bool used = false;
  };
  static size_t HashOf(int64_t patientsId, qint64 julianDay);
  // The slot of that patient and day, or the empty one where it would go.
  size_t SlotFor(int64_t patientsId, qint64 julianDay) const;
  void Grow();

  std::vector<Slot> slots_;  // a power of two of them, or none
  size_t used_ = 0;
  IdIndexed<QDate> dateById_;
};

}  // namespace stages
