/*
 * Puts export folders on disk for tests and reads export files back as records keyed by column
 * name. WriteMinimalExport and WriteExportFile write through WriteBytes, so a file that already
 * exists is replaced, and ExportRecords reads through the program's own ExportFile.
 */
#include "tests/support/test_exports.h"

#include <QDir>

#include "app/run/required_export_files.h"
#include "exportfiles/export_file.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "tests/support/test_files.h"

namespace testing_support {

void WriteMinimalExport(const std::string& folder) {
  QDir().mkpath(QString::fromStdString(folder));
  for (const app::RequiredExportFile& file : app::RequiredExportFiles()) {
    WriteBytes(platform::AddBackslash(folder) + file.name, "CODE;LIBELLE\r\n");
  }
}

sample::SampleManifest WriteSampleExport(const std::string& folder, double scale) {
  sample::SampleOptions options;
  options.exportFolder = platform::AnsiToQString(folder);
  options.scale = scale;
  return sample::WriteSampleExport(options);
}

void WriteExportFile(const std::string& folder, const std::string& name, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += platform::Ansi(line) + "\r\n";
  WriteBytes(platform::AddBackslash(folder) + name, bytes);
}

std::vector<ExportRecord> ExportRecords(const std::string& path, bool joined) {
  exportfiles::ExportFile file(path);
  std::vector<std::string> header, values;
  file.ReadHeader(header);
  std::vector<ExportRecord> records;
  while (!file.AtEnd()) {
    if (joined) {
      file.ReadExportRecord(values, header.size());
    } else {
      file.ReadSingleLineRecord(values);
    }
    // A read that yields no values adds no record, so the result can be shorter than the number of
    // lines.
    if (values.empty()) continue;
    ExportRecord& record = records.emplace_back();
    // The shorter list sets the bound: with 3 columns and 2 values, the third name is absent from
    // the map.
    for (size_t i = 0; i < header.size() && i < values.size(); ++i) record[header[i]] = values[i];
  }
  return records;
}

}  // namespace testing_support
