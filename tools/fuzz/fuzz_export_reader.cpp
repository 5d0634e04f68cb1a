// Feeds arbitrary bytes to the export reader as a whole export file and
// checks that it holds: no crash, no read beyond a record's values, and
// records identical to those of the plain model that splits each record's
// whole text again after every joined line, and counted alike when skipped.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "exportfiles/export_file.h"
#include "exportfiles/record_values.h"
#include "exportfiles/split_line.h"
#include "exportfiles/value_format.h"
#include "platform/errors.h"
#include "tools/reference/reference_split.h"

namespace {

// The input lives in a memory file, opened by path like any export file.
const std::string& InputPath() {
  static const std::string path = [] {
    const int descriptor = memfd_create("export", 0);
    if (descriptor < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(descriptor);
  }();
  return path;
}

void WriteInput(const uint8_t* data, size_t size) {
  const int descriptor = std::stoi(InputPath().substr(14));
  if (ftruncate(descriptor, 0) != 0 || pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size)) {
    std::abort();
  }
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> values;
  exportfiles::SplitLine(text, values);
  Check(values == reference::SplitText(text).values);

  // Joined reading, compared with the model record by record.
  const auto expected = reference::ReadJoined(InputPath(), 8192);
  // A buffer of a few bytes puts line ends, CR LF pairs and Ctrl-Z on its
  // edges; half of the inputs take a larger one, which reads much faster.
  const size_t bufferSize = size > 0 && data[0] < 128 ? 1 + data[0] % 16 : 4096;
  exportfiles::ExportFile file(InputPath(), bufferSize);
  std::vector<std::string> header;
  file.ReadHeader(header);
  Check(header == expected.front());
  size_t record = 1;
  while (!file.AtEnd()) {
    file.ReadExportRecord(values, header.size());
    Check(record < expected.size() && values == expected[record]);
    ++record;
    for (size_t i = 0; i < header.size(); ++i) {
      try {
        const std::string& value = exportfiles::ValueAt(values, i);
        exportfiles::FormatPhone(value);
        exportfiles::FormatSocialSecurityNumber(value);
        exportfiles::ConvertDate(value);
      } catch (const platform::ListIndexError&) {
        Check(i >= values.size());
      }
    }
  }
  Check(record == expected.size());

  // Records skipped, as the run counts them: the same lines joined, the same
  // number of values.
  exportfiles::ExportFile skipped(InputPath(), bufferSize);
  skipped.ReadHeader(header);
  record = 1;
  while (!skipped.AtEnd()) {
    Check(record < expected.size() && skipped.SkipExportRecord(header.size()) == expected[record].size());
    ++record;
  }
  Check(record == expected.size());

  // Single-line reading.
  exportfiles::ExportFile lines(InputPath(), bufferSize);
  lines.ReadHeader(header);
  while (!lines.AtEnd()) lines.ReadSingleLineRecord(values);
  return 0;
}
