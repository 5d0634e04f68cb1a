#include "exportfiles/records_ahead.h"

#include <utility>

#include "exportfiles/export_file.h"

namespace exportfiles {
namespace {

// A block closes at so many records or so many bytes of values, whichever
// comes first; the thread stays at most so many blocks ahead. A few MB in
// all, whatever the file's size; one record larger than that is handed
// over alone.
constexpr size_t kRecordsPerBlock = 512;
constexpr size_t kBytesPerBlock = 1 << 20;
constexpr size_t kBlocksAhead = 4;
// The blocks filled, the one being filled and the stage's own.
constexpr size_t kBlocks = kBlocksAhead + 2;
// A value's room kept for the next record at its place, at most.
constexpr size_t kRoomKept = 64 * 1024;

// The room of a large value is given back before its place is filled
// again: thousands of places that each kept the largest value they ever
// held would add up, where reading in line keeps one record's room.
void ReleaseLargeValues(std::vector<std::string>& values) {
  for (std::string& value : values) {
    if (value.capacity() > kRoomKept) std::string().swap(value);
  }
}

}  // namespace

RecordsAhead::RecordsAhead(ExportFile& file, size_t headerCount) : file_(file), headerCount_(headerCount) {
  // Every block is made here, so that handing them over never allocates.
  full_.reserve(kBlocks);
  empty_.reserve(kBlocks);
  for (size_t i = 0; i < kBlocks; ++i) empty_.push_back(std::make_unique<Block>());
  thread_ = std::thread([this] { Produce(); });
}

RecordsAhead::~RecordsAhead() { Stop(); }

void RecordsAhead::Produce() noexcept {
  for (bool last = false; !last;) {
    std::unique_ptr<Block> block = EmptyBlock();
    if (!block) return;
    Next after = Next::NoRecord;
    std::exception_ptr error;
    try {
      for (size_t bytes = 0; block->count < kRecordsPerBlock && bytes < kBytesPerBlock;) {
        after = Next::NoRecord;
        if (file_.AtEndInLine()) {
          last = true;
          break;
        }
        after = Next::FailingRecord;
        if (block->count == block->records.size()) block->records.emplace_back();
        Record& record = block->records[block->count];
        ReleaseLargeValues(record.values);
        file_.ReadInLine(record.values, headerCount_);
        record.line = file_.recordLine_;
        record.number = file_.recordsRead_;
        for (const std::string& value : record.values) bytes += value.size() + sizeof value;
        ++block->count;
      }
    } catch (...) {
      error = std::current_exception();
      last = true;
    }
    Publish(std::move(block), last, after, error);
  }
}

std::unique_ptr<RecordsAhead::Block> RecordsAhead::EmptyBlock() {
  std::unique_lock<std::mutex> lock(mutex_);
  emptied_.wait(lock, [&] { return stopping_ || !empty_.empty(); });
  if (stopping_) return nullptr;
  std::unique_ptr<Block> block = std::move(empty_.back());
  empty_.pop_back();
  block->count = 0;
  return block;
}

void RecordsAhead::Publish(std::unique_ptr<Block> block, bool last, Next after, std::exception_ptr error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  full_.push_back(std::move(block));
  if (last) {
    ended_ = true;
    after_ = after;
    error_ = std::move(error);
  }
  filled_.notify_one();
}

RecordsAhead::Next RecordsAhead::Peek() {
  if (current_ && position_ < current_->count) return Next::Record;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (current_) {
      empty_.push_back(std::move(current_));
      emptied_.notify_one();
    }
    if (!full_.empty()) {
      current_ = std::move(full_.front());
      full_.erase(full_.begin());
      position_ = 0;
      if (current_->count > 0) return Next::Record;
      continue;
    }
    if (ended_) return after_;
    filled_.wait(lock);
  }
}

void RecordsAhead::Take(std::vector<std::string>& values, int64_t& line, int64_t& number) {
  Record& record = current_->records[position_++];
  values.swap(record.values);
  line = record.line;
  number = record.number;
}

std::exception_ptr RecordsAhead::Finish() {
  Stop();
  return error_;
}

void RecordsAhead::Stop() noexcept {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  emptied_.notify_all();
  // Never this thread's own: joining cannot fail.
  if (thread_.joinable()) thread_.join();
}

}  // namespace exportfiles
