// What a sample export holds and what a complete import of it gives, written
// beside the export as sample-manifest.ini for tests and demos to check:
//
//   [Sample]    Seed, Scale
//   [Records]   one entry per export file: its records (not its lines)
//   [Expected]  the counts of a complete import (see tools/sample/README.md)
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace sample {

inline constexpr const char* kManifestFileName = "sample-manifest.ini";

struct SampleManifest {
  uint64_t seed = 0;
  double scale = 0;
  std::map<std::string, int64_t> records;   // file name -> records
  std::map<std::string, int64_t> expected;  // key -> count

  // The manifest as INI text (ASCII, CR LF), keys in a fixed order.
  std::string IniText() const;
};

}  // namespace sample
