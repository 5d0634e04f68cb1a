// The writers of the sample export files, one per file (the letters writer
// also writes the letter documents). Each draws its texts from its own random
// stream, writes its file into the export folder and records its counts in
// the manifest: manifest.records[file name] and the [Expected] entries it
// knows (see tools/sample/README.md).
#pragma once

#include <QString>
#include <cstdint>

#include "tools/sample/sample_manifest.h"
#include "tools/sample/sample_practice.h"

namespace sample {

struct SampleFileContext {
  const SamplePractice& practice;
  QString exportFolder;   // ends with '/'
  QString lettersFolder;  // ends with '/'
  uint64_t seed;
  SampleManifest& manifest;
  bool longHistories = false;  // see SampleOptions
};

// REF FONCTION, REF TYPE SITUATION / MODE DE VIE / ACTIVITE / PROFESSION, ANT ANTECEDENT.
void WriteReferenceFiles(SampleFileContext& context);
void WriteUsers(SampleFileContext& context);              // GLB MEDECIN
void WriteCorrespondents(SampleFileContext& context);     // ADR CARNET ADRESSE
void WritePatients(SampleFileContext& context);           // GLB PATIENT
void WritePatientAntecedents(SampleFileContext& context); // ANT ANTECEDENT PATIENT
void WriteConsultations(SampleFileContext& context);      // CON CONSULTATION
void WriteConsultationDetails(SampleFileContext& context);// CON SOUS CONSULTATION
void WritePrescriptions(SampleFileContext& context);      // ORD PRESCRIPTION
void WritePrescriptionLinks(SampleFileContext& context);  // LIN LIENS CONSULTATION
void WriteLetters(SampleFileContext& context);            // COU COURRIER GENERE + documents

}  // namespace sample
