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
#include <unordered_map>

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
  struct Key {
    int64_t patientsId;
    qint64 julianDay;
    bool operator==(const Key& other) const {
      return patientsId == other.patientsId && julianDay == other.julianDay;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return std::hash<int64_t>()(key.patientsId * 1000003 + key.julianDay);
    }
  };

  std::unordered_map<Key, int64_t, KeyHash> idByPatientAndDate_;
  IdIndexed<QDate> dateById_;
};

}  // namespace stages
