// Grouped writes run on a thread of their own while the session's thread
// goes on building the next rows: the server's work on a group (binding,
// B-tree, index) overlaps the stages' reading and converting.
//
//   BackgroundWrites background(writer);
//   background.Start(std::move(group));          // returns at once
//   ... anything that does not touch the connection ...
//   for (BackgroundWrites::Write& write : background.Finish()) ... its outcome ...
//
// The writes (a group, or a step of the transaction) run one after the
// other in the order started. Once one is
// refused the next ones are not run: Finish gives them as such, for the
// caller to run or drop. From Start to Finish the connection belongs to the
// writer's thread: the session touches it in no other way.
#pragma once

#include <QVariant>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/sql/grouped_writer.h"

namespace engine::sql {

class BackgroundWrites {
 public:
  struct Write {
    enum class Outcome { Waiting, Accepted, Refused, NotRun };
    RowGroup group;                       // a step's: its statement as `sql`
    std::optional<TransactionStep> step;  // none: a group
    Outcome outcome = Outcome::Waiting;   // the writer's answer, or NotRun
  };

  explicit BackgroundWrites(GroupedWriter& writer);
  // Finishes the writes started and ends the thread.
  ~BackgroundWrites();
  BackgroundWrites(const BackgroundWrites&) = delete;
  BackgroundWrites& operator=(const BackgroundWrites&) = delete;

  // Queues the group (GroupedWriter::Write); waits while kMaxWaiting
  // writes wait already.
  void Start(RowGroup group);
  // Queues a step of the transaction (GroupedWriter::RunStep), in order
  // with the writes.
  void Start(TransactionStep step, std::string statement);
  // Waits until every write started has run, or one was refused, and gives
  // the writes started since the last Finish, in order.
  std::vector<Write> Finish();
  // The writes that have run already, without waiting; all of them, as
  // Finish gives them, once one was refused.
  std::vector<Write> TakeFinished();

 private:
  // Enough to keep the thread busy across the bursts of a stage (a table's
  // inserts, then its updates), few enough to hold little memory.
  static constexpr size_t kMaxWaiting = 64;

  void Queue(Write write);
  void Serve();

  GroupedWriter& writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Write> writes_;  // started and not yet finished, in order
  size_t run_ = 0;            // how many of them have run
  bool refused_ = false;      // one was refused: the others wait for Finish
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine::sql
