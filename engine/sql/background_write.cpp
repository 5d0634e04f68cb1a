/*
 * Runs writes in order on one thread, from a deque shared under a mutex. run_ splits the deque:
 * writes before it have their outcome, the one at it is running or next. A refusal holds the
 * thread until Finish empties the deque.
 */
#include "engine/sql/background_write.h"

namespace engine::sql {

// thread_ is the last member, so the mutex, deque and flags exist before Serve uses them.
BackgroundWrites::BackgroundWrites(GroupedWriter& writer) : writer_(writer), thread_([this] { Serve(); }) {}

BackgroundWrites::~BackgroundWrites() {
  Finish();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundWrites::Start(RowGroup group) { Queue(Write{std::move(group), std::nullopt, Write::Outcome::Waiting}); }

void BackgroundWrites::Start(TransactionStep step, std::string statement) {
  RowGroup group;
  group.sql = std::move(statement);
  Queue(Write{std::move(group), step, Write::Outcome::Waiting});
}

void BackgroundWrites::Queue(Write write) {
  {
    std::unique_lock lock(mutex_);
    // The write running counts towards the limit. After a refusal nothing runs, so waiting for
    // room would never end: the write is queued regardless, for Finish to give back.
    changed_.wait(lock, [this] { return refused_ || writes_.size() - run_ < kMaxWaiting; });
    writes_.push_back(std::move(write));
  }
  changed_.notify_all();
}

std::vector<BackgroundWrites::Write> BackgroundWrites::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return refused_ || run_ == writes_.size(); });
  std::vector<Write> finished(std::make_move_iterator(writes_.begin()), std::make_move_iterator(writes_.end()));
  // run_ counts the refused write too: of five with the third refused, run_ is 3 and the last two
  // become NotRun.
  for (size_t i = run_; i < finished.size(); ++i) finished[i].outcome = Write::Outcome::NotRun;
  writes_.clear();
  run_ = 0;
  refused_ = false;
  return finished;
}

std::vector<BackgroundWrites::Write> BackgroundWrites::TakeFinished() {
  std::unique_lock lock(mutex_);
  if (refused_) {
    // Finish locks the same mutex, which one thread cannot lock twice.
    lock.unlock();
    return Finish();
  }
  std::vector<Write> finished(std::make_move_iterator(writes_.begin()),
                              std::make_move_iterator(writes_.begin() + static_cast<std::ptrdiff_t>(run_)));
  // The write running, if any, stays where it is: only those before it go.
  writes_.erase(writes_.begin(), writes_.begin() + static_cast<std::ptrdiff_t>(run_));
  // If two had run, the third is now at index 0, and Serve's increment after it makes run_ 1.
  run_ = 0;
  return finished;
}

void BackgroundWrites::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || (!refused_ && run_ < writes_.size()); });
    if (stopping_) return;
    // The deque only grows at its end while the thread runs: the write
    // stays where it is.
    Write& write = writes_[run_];
    lock.unlock();
    const bool accepted = write.step ? writer_.RunStep(*write.step, write.group.sql) : writer_.Write(write.group);
    lock.lock();
    write.outcome = accepted ? Write::Outcome::Accepted : Write::Outcome::Refused;
    ++run_;
    refused_ = !accepted;
    changed_.notify_all();
  }
}

}  // namespace engine::sql
