#include "exportfiles/export_file.h"

#include "exportfiles/split_line.h"
#include "platform/files.h"

namespace exportfiles {

ExportFile::ExportFile(const std::string& path, size_t bufferSize)
    : reader_(platform::ResolveFileName(path), bufferSize) {}

bool ExportFile::ReadLine() {
  if (!reader_.ReadLine(line_)) return false;
  ++linesRead_;
  return true;
}

void ExportFile::ReadHeader(std::vector<std::string>& headerFields) {
  ReadLine();
  SplitLine(line_, headerFields);
}

bool ExportFile::AtEnd() { return reader_.AtEof(); }

void ExportFile::ReadExportRecord(std::vector<std::string>& recordValues, size_t headerCount) {
  ReadLine();
  recordLine_ = linesRead_;
  ++recordsRead_;
  joiner_.Start(line_, recordValues);
  JoinRecord(headerCount);
}

size_t ExportFile::SkipExportRecord(size_t headerCount) {
  ReadLine();
  recordLine_ = linesRead_;
  ++recordsRead_;
  joiner_.StartCounting(line_);
  JoinRecord(headerCount);
  return joiner_.FinishedCount();
}

void ExportFile::JoinRecord(size_t headerCount) {
  while (NeedsAnotherLine(headerCount) && ReadLine()) {
    joiner_.AppendLine(line_);
  }
  joiner_.Finish();
}

bool ExportFile::NeedsAnotherLine(size_t headerCount) const {
  const size_t count = joiner_.ValueCount();
  return count < headerCount || (joiner_.InsideQuotes() && count <= headerCount);
}

void ExportFile::ReadSingleLineRecord(std::vector<std::string>& recordValues) {
  ReadLine();
  recordLine_ = linesRead_;
  ++recordsRead_;
  joiner_.Start(line_, recordValues);
  joiner_.Finish();
}

}  // namespace exportfiles
