// A deterministic sample export of a pulmonology practice: the fifteen export
// files, the letter documents and a manifest of what a complete import gives.
// The same seed and scale give byte-identical files.
#pragma once

#include <QString>
#include <cstdint>

#include "tools/sample/sample_manifest.h"

namespace sample {

struct SampleOptions {
  QString exportFolder;
  QString lettersFolder;  // empty: the folder "Courrier" inside the export folder
  double scale = 0.01;    // 1: about 20,000 patients and 200,000 consultations
  uint64_t seed = 1;
  // One patient with kLongHistoryAntecedents antecedents more and one
  // consultation with kLongHistoryDetails details more, at the end of
  // their files: the stages that append to a row meet rows of thousands
  // of pieces.
  bool longHistories = false;
};

inline constexpr int kLongHistoryAntecedents = 15000;
inline constexpr int kLongHistoryDetails = 5000;

// Creates the folders when missing and writes every file, replacing files of
// the same names. Raises platform::FileError when a file cannot be written.
SampleManifest WriteSampleExport(const SampleOptions& options);

}  // namespace sample
