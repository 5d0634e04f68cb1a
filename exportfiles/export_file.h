// An export file open for reading: its header, then its records.
//
//   ExportFile file(AddBackslash(folder) + "GLB PATIENT.txt");
//   file.ReadHeader(HeaderFields);
//   while (!file.AtEnd()) {
//     file.ReadExportRecord(RecordValues, HeaderFields.size());
//     ... ValueAt(RecordValues, i) ...
//   }
//
// A record of joined reading may still hold fewer values than the header
// (the file ended first): read its values through ValueAt().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exportfiles/record_splitter.h"
#include "platform/text_file_reader.h"

namespace exportfiles {

class RecordsAhead;

class ExportFile {
 public:
  // Opens the file; a file of the same name in another letter case is taken
  // when no file has exactly that name (exports come from Windows). Raises
  // platform::FileError when it cannot be opened (see TextFileReader).
  explicit ExportFile(const std::string& path,
                      size_t bufferSize = platform::TextFileReader::kDefaultBufferSize);
  ~ExportFile();

  const std::string& Path() const { return reader_.Path(); }

  // Reads the first line and splits it into the column names.
  void ReadHeader(std::vector<std::string>& headerFields);

  // True when no record is left: the end of the file, or a Ctrl-Z where the
  // next record would begin.
  bool AtEnd();

  // Reads the next record, joining the lines that follow while it holds fewer
  // than `headerCount` values or while the quote of one of its first
  // `headerCount` values is still open (a quoted value broken across lines,
  // the last column's included); a line break joined inside a quoted field
  // becomes one carriage return. A record line ending in ";" counts an empty
  // last value, so a record whose last value is empty never takes in the
  // next record's line. Joining stops at the end of the file, and the record
  // is then handed over with the values it has.
  void ReadExportRecord(std::vector<std::string>& recordValues, size_t headerCount);
  // Reads the next record as ReadExportRecord does, keeping none of its
  // values: their number.
  size_t SkipExportRecord(size_t headerCount);

  // Reads exactly one line as a record, joining nothing; it may hold fewer
  // values than the header. A line ending in ";" counts an empty last value
  // here too.
  void ReadSingleLineRecord(std::vector<std::string>& recordValues);

  // From here on the records are read and split on a thread of their own,
  // a few blocks ahead of the calls that take them (records_ahead.h), each
  // joined to `headerCount` values: AtEnd() and ReadExportRecord() with
  // that count give what they give in line, the line and the number of
  // each record and every error included, raised by the call that meets
  // it in line. Skipping and single-line reading are not for such a file.
  // Without a thread to spare the file is read in line.
  void ReadAhead(size_t headerCount);
  // Stops the reading ahead where it stands (the run ends part-way): what
  // the records taken told stays, nothing more is read.
  void StopReadingAhead();

  // The line the last record read began on, the header being line 1; 0
  // before the first record.
  int64_t RecordLine() const { return TakenAhead() ? takenLine_ : recordLine_; }
  // The records read (or skipped) so far: the last one's number, from 1.
  int64_t RecordsRead() const { return TakenAhead() ? takenCount_ : recordsRead_; }
  // Whether the file is still open: a stage closes its file when it has read
  // it to the end.
  bool IsOpen() const { return open_; }

  void Close();

 private:
  friend class RecordsAhead;

  // The reading itself, in line: on the thread that reads ahead, if any.
  bool AtEndInLine();
  void ReadInLine(std::vector<std::string>& recordValues, size_t headerCount);
  // Once the thread that reads ahead has come to its end where the calls
  // came too: the reading goes on in line, after the error it met, if any.
  void GoOnInLine();
  // Whether the records come, or came, from a thread reading ahead.
  bool TakenAhead() const { return ahead_ != nullptr || stoppedAhead_; }

  bool NeedsAnotherLine(size_t headerCount) const;
  // The lines that follow the record's first, joined to it as needed.
  void JoinRecord(size_t headerCount);
  bool ReadLine();

  platform::TextFileReader reader_;
  std::string line_;
  int64_t linesRead_ = 0;
  int64_t recordLine_ = 0;
  int64_t recordsRead_ = 0;
  bool open_ = true;
  RecordSplitter joiner_{RecordSplitter::TrailingSeparator::CountsAsEmptyValue};
  // Of the records taken from the thread reading ahead.
  int64_t takenLine_ = 0;
  int64_t takenCount_ = 0;
  bool stoppedAhead_ = false;
  size_t aheadHeaderCount_ = 0;
  // Last: stopped before the reading it reads.
  std::unique_ptr<RecordsAhead> ahead_;
};

}  // namespace exportfiles
