/*
 * Builds the manifest text in memory; the maps are read in key order, so the order in which counts
 * were added does not show.
 */
#include "tools/sample/sample_manifest.h"

#include <cstdio>

namespace sample {

std::string SampleManifest::IniText() const {
  char scaleText[32];
  // %g writes 0.01 where std::to_string would write 0.010000.
  std::snprintf(scaleText, sizeof scaleText, "%g", scale);
  std::string text = "[Sample]\r\nSeed=" + std::to_string(seed) + "\r\nScale=" + scaleText + "\r\n";
  text += "\r\n[Records]\r\n";
  for (const auto& [file, count] : records) text += file + "=" + std::to_string(count) + "\r\n";
  text += "\r\n[Expected]\r\n";
  for (const auto& [key, count] : expected) text += key + "=" + std::to_string(count) + "\r\n";
  return text;
}

}  // namespace sample
