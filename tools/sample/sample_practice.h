// The sample practice in memory: who exists and which record points at which,
// decided once so that every export file agrees with the others. The texts of
// each record (addresses, clinical notes, dosages...) are drawn later, by the
// writer of its file.
#pragma once

#include <QDate>
#include <cstdint>
#include <string>
#include <vector>

namespace sample {

struct SampleSizes {
  int users = 0;
  int correspondents = 0;
  int patients = 0;
};
// Scale 1 is a large practice (20,000 patients); 0.01 the demo size.
SampleSizes SizesForScale(double scale);

struct SampleUser {
  int code = 0;
  int speciality = 0;  // CODE SPECIALITE: 1 to 35 have a label; 0 and 36 on purpose
  std::string nom, prenom;
};

struct SamplePatient {
  int code = 0;
  bool female = false;
  QDate birth;  // invalid: not known
  std::string nom, prenom;
  int owner = 0;  // CODE MEDECIN PROPRIETAIRE
};

struct SampleConsultation {
  int code = 0;  // CODETITRE
  int patient = 0;
  int day = 0;     // Julian day
  int minute = 0;  // minutes after midnight
  int owner = 0;   // CODE MEDECIN
};

struct SamplePrescription {
  int number = 0;  // CODE ORDONNANCE
  int consultationCode = 0;
  int patient = 0;
  int items = 0;
  bool linked = true;  // has a record in the links file
};

struct SampleLetter {
  int code = 0;  // CODE COURRIER GENERE
  int patient = 0;
  int day = 0;
  int minute = 0;
  int owner = 0;
  bool documentPresent = true;
};

struct SamplePractice {
  std::vector<SampleUser> users;
  std::vector<int> correspondentCodes;
  std::vector<SamplePatient> patients;           // ascending codes
  std::vector<SampleConsultation> consultations;  // ascending codes, in date order
  std::vector<int> missingConsultationCodes;      // gaps in the numbering
  int mergedConsultations = 0;  // records on the same patient and day as an earlier one
  std::vector<SamplePrescription> prescriptions;  // ascending numbers
  std::vector<SampleLetter> letters;              // ascending codes

  const SamplePatient& Patient(int code) const;
  // The consultation with that code; nullptr for a code the export lacks.
  const SampleConsultation* Consultation(int code) const;
};

SamplePractice GeneratePractice(uint64_t seed, double scale);

}  // namespace sample
