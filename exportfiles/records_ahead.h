// The records of an export file read and split on a thread of their own, a
// few blocks ahead of the stage that takes them (ExportFile::ReadAhead).
//
// The thread takes the file's own steps in the order a stage takes them
// (is a record left? read it; is a record left? ...) and hands the records
// over in blocks. It stops at the end of the file or at the first step that
// fails, and the reader stands there as reading in line would leave it:
// the error is raised by the stage's call that reaches that step.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace exportfiles {

class ExportFile;

class RecordsAhead {
 public:
  enum class Next {
    Record,         // a record is there to take
    FailingRecord,  // reading the next record failed: Finish() gives why
    NoRecord,       // the file ends here, or telling it failed (Finish())
  };

  // Starts the thread on `file`'s in-line reading, records joined to
  // `headerCount` values. Raises std::system_error when no thread can be
  // started, std::bad_alloc when its blocks cannot be had.
  RecordsAhead(ExportFile& file, size_t headerCount);
  ~RecordsAhead();
  RecordsAhead(const RecordsAhead&) = delete;
  RecordsAhead& operator=(const RecordsAhead&) = delete;

  // What comes next; waits for the thread when it has not got there yet.
  Next Peek();
  // After Peek() gave Record: the record's values (swapped into `values`),
  // the line it began on and its number.
  void Take(std::vector<std::string>& values, int64_t& line, int64_t& number);
  // After Peek() gave FailingRecord or NoRecord: waits for the thread to
  // end and gives the error it met, null at the end of the file.
  std::exception_ptr Finish();
  // Stops the thread wherever it stands and waits for it.
  void Stop() noexcept;

 private:
  struct Record {
    std::vector<std::string> values;
    int64_t line = 0;
    int64_t number = 0;
  };
  struct Block {
    std::vector<Record> records;  // the first `count` are filled
    size_t count = 0;
  };

  void Produce() noexcept;
  // A block to fill, waiting for one to come back; null once stopped.
  std::unique_ptr<Block> EmptyBlock();
  void Publish(std::unique_ptr<Block> block, bool last, Next after, std::exception_ptr error);

  ExportFile& file_;
  const size_t headerCount_;

  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable emptied_;
  std::vector<std::unique_ptr<Block>> full_;   // in file order
  std::vector<std::unique_ptr<Block>> empty_;  // every block there is, when all come back
  bool ended_ = false;                         // the thread published its last block
  Next after_ = Next::NoRecord;                // what comes after the last block
  std::exception_ptr error_;
  bool stopping_ = false;

  // The stage's side only.
  std::unique_ptr<Block> current_;
  size_t position_ = 0;

  std::thread thread_;
};

}  // namespace exportfiles
