/*
 * Reads an export file record by record, joining lines until a record has enough values. Records
 * come in line or, after ReadAhead, from a RecordsAhead object that AtEnd and ReadExportRecord ask
 * first. When it has no record left, GoOnInLine drops it and the same calls go on in line. Each
 * line read lands in line_, from which joiner_ builds the record.
 */
#include "exportfiles/export_file.h"

#include <exception>
#include <stdexcept>

#include "exportfiles/records_ahead.h"
#include "exportfiles/split_line.h"
#include "platform/files.h"

namespace exportfiles {

ExportFile::ExportFile(const std::string& path, size_t bufferSize)
    : reader_(platform::ResolveFileName(path), bufferSize) {}

ExportFile::~ExportFile() = default;

void ExportFile::Close() {
  StopReadingAhead();
  reader_.Close();
  open_ = false;
}

void ExportFile::ReadAhead(size_t headerCount) {
  if (ahead_ || !open_) return;
  // Copied before the thread starts, which may move the in-line counters at once.
  takenLine_ = recordLine_;
  takenCount_ = recordsRead_;
  aheadHeaderCount_ = headerCount;
  try {
    ahead_ = std::make_unique<RecordsAhead>(*this, headerCount);
  } catch (const std::exception&) {
    // No thread (or no memory) to spare: the file is read in line.
  }
}

void ExportFile::StopReadingAhead() {
  if (!ahead_) return;
  ahead_->Stop();
  ahead_.reset();
  // Keeps RecordLine and RecordsRead on the records taken, as the thread may have read further.
  stoppedAhead_ = true;
}

void ExportFile::GoOnInLine() {
  const std::exception_ptr error = ahead_->Finish();
  // Dropped before the rethrow, so that later calls read in line.
  ahead_.reset();
  if (error) std::rethrow_exception(error);
}

bool ExportFile::ReadLine() {
  if (!reader_.ReadLine(line_)) return false;
  ++linesRead_;
  return true;
}

void ExportFile::ReadHeader(std::vector<std::string>& headerFields) {
  ReadLine();
  SplitLine(line_, headerFields);
}

bool ExportFile::AtEnd() {
  if (ahead_) {
    if (ahead_->Peek() != RecordsAhead::Next::NoRecord) return false;
    GoOnInLine();
  }
  return AtEndInLine();
}

bool ExportFile::AtEndInLine() { return reader_.AtEof(); }

void ExportFile::ReadExportRecord(std::vector<std::string>& recordValues, size_t headerCount) {
  if (ahead_) {
    if (headerCount != aheadHeaderCount_) throw std::logic_error("ExportFile read ahead with another header count");
    if (ahead_->Peek() == RecordsAhead::Next::Record) {
      ahead_->Take(recordValues, takenLine_, takenCount_);
      return;
    }
    GoOnInLine();
  }
  ReadInLine(recordValues, headerCount);
}

void ExportFile::ReadInLine(std::vector<std::string>& recordValues, size_t headerCount) {
  ReadLine();
  recordLine_ = linesRead_;
  ++recordsRead_;
  joiner_.Start(line_, recordValues);
  JoinRecord(headerCount);
}

size_t ExportFile::SkipExportRecord(size_t headerCount) {
  if (TakenAhead()) throw std::logic_error("ExportFile::SkipExportRecord on a file read ahead");
  ReadLine();
  recordLine_ = linesRead_;
  ++recordsRead_;
  joiner_.StartCounting(line_);
  JoinRecord(headerCount);
  return joiner_.FinishedCount();
}

void ExportFile::JoinRecord(size_t headerCount) {
  // The need is tested first; otherwise the next record's line would be consumed.
  while (NeedsAnotherLine(headerCount) && ReadLine()) {
    joiner_.AppendLine(line_);
  }
  joiner_.Finish();
}

bool ExportFile::NeedsAnotherLine(size_t headerCount) const {
  const size_t count = joiner_.ValueCount();
  // With 3 columns, an open quote in value 3 takes another line, but one in value 4 does not.
  return count < headerCount || (joiner_.InsideQuotes() && count <= headerCount);
}

void ExportFile::ReadSingleLineRecord(std::vector<std::string>& recordValues) {
  if (TakenAhead()) throw std::logic_error("ExportFile::ReadSingleLineRecord on a file read ahead");
  ReadLine();
  recordLine_ = linesRead_;
  ++recordsRead_;
  joiner_.Start(line_, recordValues);
  joiner_.Finish();
}

}  // namespace exportfiles
