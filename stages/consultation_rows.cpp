#include "stages/consultation_rows.h"

namespace stages {

void ConsultationRows::Add(int64_t motconsuId, int64_t patientsId, const QDate& date) {
  idByPatientAndDate_.emplace(Key{patientsId, date.toJulianDay()}, motconsuId);
  dateById_[motconsuId] = date;
}

std::optional<int64_t> ConsultationRows::Find(int64_t patientsId, const QDate& date) const {
  const auto found = idByPatientAndDate_.find(Key{patientsId, date.toJulianDay()});
  if (found == idByPatientAndDate_.end()) return std::nullopt;
  return found->second;
}

std::optional<QDate> ConsultationRows::DateOf(int64_t motconsuId) const {
  if (const QDate* date = dateById_.Find(motconsuId)) return *date;
  return std::nullopt;
}

void ConsultationRows::Clear() {
  std::unordered_map<Key, int64_t, KeyHash>().swap(idByPatientAndDate_);
  dateById_.Clear();
}

}  // namespace stages
