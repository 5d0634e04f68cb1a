/*
 * Builds the practice in stages, each reading what earlier ones made: users, correspondents,
 * patients, consultations, then prescriptions and letters. All choices come from seeded random
 * sources, so adding, removing or reordering a draw changes what follows in its stream. Some cases
 * are forced at fixed positions so that small samples hold them too. Codes are handed out in
 * ascending order, and the lookups by code at the end depend on that.
 */
#include "tools/sample/sample_practice.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/ansi_text.h"
#include "tools/sample/random_source.h"
#include "tools/sample/sample_vocabulary.h"

namespace sample {
namespace {

// Streams of the practice's own draws (the files draw from others).
enum Stream : uint64_t { kPeople = 1, kVisits, kPrescriptions, kLetters };

// Plain day numbers let the visits be compared and moved forward with integer arithmetic.
const int kFirstVisitDay = QDate(1995, 1, 2).toJulianDay();
const int kLastFirstVisitDay = QDate(2023, 6, 30).toJulianDay();
const int kLastVisitDay = QDate(2024, 12, 20).toJulianDay();

// Rounds to the nearest whole number, then applies the minimum: 12 users at scale 0.01 give 0.12,
// rounded to 0 and raised to 8.
int Scaled(double base, double scale, int minimum) {
  return std::max(minimum, static_cast<int>(std::lround(base * scale)));
}

// Next code of a numbering in which a few numbers were deleted at the source.
int NextCode(RandomSource& rng, int& last, double gapPercent, std::vector<int>* gaps = nullptr) {
  // `last` carries the numbering between calls. If it is 4 and a gap is drawn, 5 is noted in
  // `gaps` and 6 is returned. A call skips one number at most, and codes strictly ascend.
  ++last;
  if (rng.Chance(gapPercent)) {
    if (gaps != nullptr) gaps->push_back(last);
    ++last;
  }
  return last;
}

std::vector<SampleUser> Users(RandomSource& rng, int count) {
  const Vocabulary& words = SampleVocabulary();
  // Mostly chest physicians, a secretary or two, and codes without a label (0, 36).
  const int specialities[] = {9, 9, 7, 9, 1, 22, 0, 36, 9, 6, 10, 7};
  std::vector<SampleUser> users;
  for (int i = 0; i < count; ++i) {
    bool female = rng.Chance(50);
    users.push_back({i + 1, specialities[i % 12], platform::UpperLocale(rng.Pick(words.surnames)),
                     rng.Pick(female ? words.femaleFirstNames : words.maleFirstNames)});
  }
  return users;
}

// Only users of speciality 9 own patients and visits. Pick needs a list that is not empty: the
// minimum of 8 users ensures it, since users 1, 2 and 4 have that speciality.
std::vector<int> Owners(const std::vector<SampleUser>& users) {
  std::vector<int> owners;
  for (const SampleUser& u : users)
    if (u.speciality == 9) owners.push_back(u.code);
  return owners;
}

std::vector<SamplePatient> Patients(RandomSource& rng, int count, const std::vector<int>& owners) {
  const Vocabulary& words = SampleVocabulary();
  const int firstBirth = QDate(1925, 1, 1).toJulianDay();
  const int lastBirth = QDate(2020, 12, 31).toJulianDay();
  std::vector<SamplePatient> patients;
  patients.reserve(static_cast<size_t>(count));
  int code = 0;
  for (int i = 0; i < count; ++i) {
    SamplePatient p;
    p.code = NextCode(rng, code, 1);
    p.female = rng.Chance(52);
    // The ninth patient has no birth date whatever is drawn, and the minimum of 20 patients
    // ensures that there is a ninth.
    if (!rng.Chance(1) && i != 8) p.birth = QDate::fromJulianDay(rng.Between(firstBirth, lastBirth));
    const std::string& surname = rng.Pick(words.surnames);
    p.nom = rng.Chance(70) ? platform::UpperLocale(surname) : surname;
    p.prenom = rng.Pick(p.female ? words.femaleFirstNames : words.maleFirstNames);
    p.owner = rng.Pick(owners);
    patients.push_back(std::move(p));
  }
  return patients;
}

// Visits of every patient, a few of them twice on one day, numbered in date order.
void Consultations(RandomSource& rng, SamplePractice& practice, const std::vector<int>& owners) {
  auto& visits = practice.consultations;
  for (const SamplePatient& p : practice.patients) {
    // 0 to 21 visits, so some patients may have none. The loop below also stops once the date
    // passes the last visit day.
    int count = rng.Below(22);
    int day = rng.Between(kFirstVisitDay, kLastFirstVisitDay);
    for (int i = 0; i < count && day <= kLastVisitDay; ++i) {
      int minute = rng.Between(32, 76) * 15;  // 08:00 to 19:00
      visits.push_back({0, p.code, day, minute, rng.Pick(owners)});
      // The first visit generated is doubled whatever the draw. The second record comes 15 to 90
      // minutes later, so 20:30 at the latest, still on the same day.
      if (rng.Chance(5) || practice.mergedConsultations == 0) {
        visits.push_back({0, p.code, day, minute + rng.Between(1, 6) * 15, rng.Pick(owners)});
        ++practice.mergedConsultations;
      }
      // A step of at least 7 days keeps separate visits off the same day, so mergedConsultations
      // counts exactly the doubled ones.
      day += rng.Between(7, 400);
    }
  }
  // No two records tie on day, minute and patient, so the unstable std::sort can give only one
  // order, and equal seeds keep equal files.
  std::sort(visits.begin(), visits.end(), [](const SampleConsultation& a, const SampleConsultation& b) {
    if (a.day != b.day) return a.day < b.day;
    if (a.minute != b.minute) return a.minute < b.minute;
    return a.patient < b.patient;
  });
  // Codes are given after the sort so that they follow the dates. When the first visit takes code
  // 1, code 2 is recorded as missing and the second visit gets 3.
  int code = 0;
  for (SampleConsultation& c : visits) {
    // The second consultation always follows a gap, so that every sample
    // has a consultation code that the export lacks.
    c.code = NextCode(rng, code, code == 1 ? 100 : 2, &practice.missingConsultationCodes);
  }
}

void Prescriptions(RandomSource& rng, SamplePractice& practice) {
  int number = 0;
  for (const SampleConsultation& c : practice.consultations) {
    if (!rng.Chance(30)) continue;
    const size_t index = practice.prescriptions.size();  // the 2nd unlinked, the 3rd orphaned, always
    SamplePrescription p{NextCode(rng, number, 1), c.code, c.patient, rng.Between(1, 4), true};
    // The index was read before the insertion, so 1 is the second prescription. An unlinked one
    // keeps its real consultation code; only linked ones can be orphaned.
    if (index == 1 || rng.Chance(2)) {
      p.linked = false;
    } else if ((index == 2 || rng.Chance(1)) && !practice.missingConsultationCodes.empty()) {
      // Points at a code that no consultation has, while the patient stays the real one. The test
      // above protects Pick from an empty list.
      p.consultationCode = rng.Pick(practice.missingConsultationCodes);
    }
    practice.prescriptions.push_back(p);
  }
}

void Letters(RandomSource& rng, SamplePractice& practice) {
  int code = 0;
  for (const SampleConsultation& c : practice.consultations) {
    if (!rng.Chance(5)) continue;
    const bool documentPresent = practice.letters.size() != 1 && !rng.Chance(2);  // the 2nd one lacks it
    // Braces evaluate their items from left to right, which fixes the order of the draws. A letter
    // is dated 0 to 3 days after its consultation, so codes follow the consultations and not
    // necessarily the letter dates.
    practice.letters.push_back({NextCode(rng, code, 1), c.patient, c.day + rng.Below(4),
                                rng.Between(32, 76) * 15 + rng.Below(15), c.owner, documentPresent});
  }
}

}  // namespace

SampleSizes SizesForScale(double scale) {
  // Users are also capped: scale 20 would give 240 and is held at 40. Scale 0.01 gives 8 users, 20
  // correspondents and 200 patients.
  return {std::min(40, Scaled(12, scale, 8)), Scaled(2000, scale, 10), Scaled(20000, scale, 20)};
}

const SamplePatient& SamplePractice::Patient(int code) const {
  auto it = std::lower_bound(patients.begin(), patients.end(), code,
                             [](const SamplePatient& p, int c) { return p.code < c; });
  // The search stops at the first code not below the one asked for, so a code in a gap lands on
  // the next patient and needs the second test.
  if (it == patients.end() || it->code != code) throw std::out_of_range("no sample patient");
  return *it;
}

// A null result is a normal answer here, unlike in Patient, because orphaned prescriptions carry
// codes without a consultation.
const SampleConsultation* SamplePractice::Consultation(int code) const {
  auto it = std::lower_bound(consultations.begin(), consultations.end(), code,
                             [](const SampleConsultation& c, int value) { return c.code < value; });
  return it != consultations.end() && it->code == code ? &*it : nullptr;
}

// Users, correspondents and patients share one stream, so their order matters. Prescriptions and
// letters have their own streams but walk through the consultations, which must be complete and
// numbered first.
SamplePractice GeneratePractice(uint64_t seed, double scale) {
  const SampleSizes sizes = SizesForScale(scale);
  SamplePractice practice;
  RandomSource people(seed, kPeople);
  practice.users = Users(people, sizes.users);
  const std::vector<int> owners = Owners(practice.users);
  int code = 0;
  for (int i = 0; i < sizes.correspondents; ++i) practice.correspondentCodes.push_back(NextCode(people, code, 3));
  practice.patients = Patients(people, sizes.patients, owners);
  RandomSource visits(seed, kVisits);
  Consultations(visits, practice, owners);
  RandomSource prescriptions(seed, kPrescriptions);
  Prescriptions(prescriptions, practice);
  RandomSource letters(seed, kLetters);
  Letters(letters, practice);
  return practice;
}

}  // namespace sample
