// One open connection to a SQL server through QtSql, shared by the
// connection object and the cursors it opened: statements run here, with
// their values bound, and every failure comes out as EngineError.
//
// Each session has its own QSqlDatabase connection name. Prepared
// statements are kept by text and reused (the import runs the same few
// statements many times); a statement that changes the schema drops them.
// Once closed, every use raises EngineError.
//
// Writes go in segments of up to kWritesPerSegment statements or
// kSegmentMillis milliseconds (transaction_step.h): outside a run's
// transaction each segment is a transaction of its own, committed by Flush
// and by Close, so that a server syncs its log once per segment rather than
// once per row; within a run's transaction (BeginRun ... CommitRun or
// RollbackRun) each segment opens with a savepoint and Flush only releases
// it. The outcome is the one of writing each row on its own: when the
// server refuses a statement (which aborts the whole transaction on some
// servers), the segment is rolled back, the statements before the refused
// one are run again, and the refusal is raised for that statement alone.
//
// Writes whose outcome is certain wait in a queue (write_queue.h) and go
// to the server in groups, many rows each (grouped_writer.h); every other statement first sends
// them, so that it sees the base as if each had been sent alone.
#pragma once

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/driver.h"
#include "engine/engine_error.h"
#include "engine/sql/background_write.h"
#include "engine/sql/odbc_statement.h"
#include "engine/sql/server_watchdog.h"
#include "engine/sql/sql_dialect.h"
#include "engine/sql/write_queue.h"
#include "platform/exclusive_file_lock.h"

namespace engine::sql {

// The rows a statement returned, read at once.
struct RowSet {
  std::vector<FieldDef> fields;
  std::vector<std::vector<Value>> rows;
};

class SqlSession {
 public:
  // Opens the connection; raises EngineError when the server refuses.
  SqlSession(std::unique_ptr<SqlDialect> dialect, const std::vector<std::string>& params);
  ~SqlSession();
  SqlSession(const SqlSession&) = delete;
  SqlSession& operator=(const SqlSession&) = delete;

  const SqlDialect& dialect() const { return *dialect_; }
  void Close();

  // Runs `sql` (with '?' placeholders) with `binds` in order. `fieldsHint`,
  // when given, are the fields of the rows it returns (a table's own
  // fields); otherwise they come from the result.
  RowSet Select(const std::string& sql, const std::vector<QVariant>& binds,
                const std::vector<FieldDef>* fieldsHint = nullptr);
  // Runs a statement that returns no rows; returns the rows it changed.
  int64_t Execute(const std::string& sql, const std::vector<QVariant>& binds);

  // The statement with its ":name" parameters as '?' and the values bound
  // in order, typed as written. Both read the text once and keep it.
  const std::string& PositionalSql(const std::string& sql);
  std::vector<QVariant> BindParams(const std::string& sql, const ParamList& params);

  // Drops the prepared statements (after a change of the schema).
  void ForgetStatements();

  // Queues the write (see write_queue.h) when its outcome is certain and
  // sets `changed` to the rows it changes; false: nothing was done.
  bool TryQueue(const std::string& sql, const std::vector<QVariant>& binds, int64_t& changed);
  // The same for a row given as values (WriteQueue::TryTakeRow).
  bool TryQueueRow(const WriteStatement& shape, const std::vector<QVariant>& binds, int64_t& changed);
  // Whether the queue is certain that the server takes any text without
  // NUL characters in that column of the table (WriteQueue::AcceptsAnyText).
  bool AcceptsAnyText(const std::string& table, const std::string& column);

  // Commits the writes of the current segment (within a run's transaction:
  // releases its savepoint). Raises EngineError when the server refuses.
  void Flush();

  // The run's transaction: every write from BeginRun on is kept by
  // CommitRun, or undone by RollbackRun (and by Close, or the end of the
  // process: the server rolls back what a lost connection left open).
  // RollbackRun drops the writes not yet sent and returns whether there was
  // a run's transaction to undo; it raises nothing.
  void BeginRun();
  void CommitRun();
  bool RollbackRun();

  // Takes the base for this session alone (an advisory lock on PostgreSQL,
  // an application lock on SQL Server, a lock file next to a SQLite base),
  // held until ReleaseBase, Close or the end of the process. False when
  // another session holds it.
  bool TryHoldBase();
  void ReleaseBase();

  // The error for a failed statement: the server's text (password masked),
  // KeyViolation for a duplicate key, Timeout naming the server when it did
  // not answer in time.
  EngineError ErrorOf(const QSqlError& error) const;
  // `text` with the password masked.
  std::string Masked(std::string text) const;

 private:
  QSqlQuery& Prepared(const std::string& sql);
  // Answers what the queue asked to know of the base (WriteQueue::Read);
  // false when it cannot use the answer.
  bool Answer(const WriteQueue::Read& read);
  // Asks `take(read)` until the queue needs no more answers; its answer.
  template <typename Take>
  bool Queued(const Take& take);
  // Writes the groups the queue has made, in order.
  void RunReadyGroups();
  // Writes a group of the queue's (grouped_writer.h), or refreshes the
  // statistics of one of its tables. The server's refusal of it ends the
  // run (platform::Error): the queue took only writes it was sure of.
  void RunGroup(RowGroup group);
  // Drops the prepared statements when the schema changed since they were
  // prepared (for servers that need it).
  void CheckSchemaVersion();
  void Forget(const std::string& sql);
  // The error of the run, invalid when it succeeded.
  QSqlError Run(QSqlQuery& query, const std::vector<QVariant>& binds);
  // The prepared statement, run; raises EngineError when the server refuses.
  QSqlQuery& Executed(const std::string& sql, const std::vector<QVariant>& binds);
  // What every statement but the queue's own waits for: the queued writes
  // sent, a full segment committed, and for a write, a segment open.
  void BeforeStatement(bool write);
  // A write through the ODBC interface (SqlDialect::PreparesThroughOdbc):
  // the rows it changed; raises EngineError when the server refuses.
  int64_t ExecutedThroughOdbc(const std::string& sql, const std::vector<QVariant>& binds);
  // A read through the ODBC interface (SqlDialect::PreparesThroughOdbc),
  // as Select.
  RowSet SelectedThroughOdbc(const std::string& sql, const std::vector<QVariant>& binds,
                             const std::vector<FieldDef>* fieldsHint);
  // The statement prepared through the ODBC interface; null with `error`
  // set when the driver refused it.
  OdbcStatement* OdbcPrepared(const std::string& sql, QSqlError& error);
  // Raises the refusal of a statement through the ODBC interface, once the
  // segment is as it was before it.
  [[noreturn]] void OdbcRefused(QSqlError error);
  void RequireOpen() const;
  // Runs a step of the transaction on this thread through QtSql; raises
  // EngineError when the server refuses it.
  void RunStepHere(TransactionStep step);
  // The steps that open, close and undo a segment.
  TransactionStep SegmentOpening() const;
  TransactionStep SegmentClosing() const;
  void UndoSegmentHere();
  // Before a write: opens a segment when none is open.
  void BeginSegment();
  // Commits the open segment, the queue aside.
  void CloseSegment();
  // Whether the segment is full or old.
  bool SegmentFull() const;
  // Commits the segment when it is full or old.
  void CloseFullSegment();
  // Waits for the groups running in the background and ends each as
  // RunGroup would have: remembered, or, when the dialect's
  // writer did not take it, run through QtSql. Every use of the connection
  // other than the queue's grouped writes comes after it.
  void Settle();
  // Ends each of the writes that the background gave back, in order.
  void EndBackgroundWrites(std::vector<BackgroundWrites::Write> writes);
  // Ends a group that the dialect's writer ran (`done`: it took it) or did
  // not: a step of the transaction, the queue's statistics, or a group,
  // remembered or run again through QtSql.
  void EndGroup(BackgroundWrites::Write write, bool done);
  // Waits for the background's writes and drops those not run (after the
  // transaction they belong to was given up).
  void DropBackgroundWrites();
  // A grouped write through a prepared QtSql statement; its refusal ends
  // the run.
  void RunGroupedThroughQtSql(const std::string& sql, std::vector<QVariant> binds);
  // A grouped write that the dialect's writer did not take, through QtSql,
  // once the segment is as it was before it (rolled back and run again where
  // the refusal aborted it).
  void RetryThroughQtSql(const std::string& sql, std::vector<QVariant> binds);
  // After a successful write: remembers it.
  void WriteDone(const std::string& sql, std::vector<QVariant> binds);
  // After a failed statement inside a segment: rolls the segment back and runs
  // its writes again, so that the base holds what it held before the
  // failure.
  void RecoverSegment();

  // A wait on the server, bounded by the watchdog (none for SQLite).
  ServerWatchdog::Wait Waiting(void* odbcStatement = nullptr) const;
  // The error of a wait the watchdog ended: cancelled, or cut off.
  EngineError UnansweredError() const;

  std::unique_ptr<SqlDialect> dialect_;
  // Before the writers that use it.
  std::unique_ptr<ServerWatchdog> watchdog_;
  QString connectionName_;
  std::string password_;
  std::string serverDescription_;
  bool open_ = false;
  bool holdsBase_ = false;
  std::unique_ptr<platform::ExclusiveFileLock> baseFileLock_;
  // Prepared statements by text, most recently used first.
  std::list<std::pair<std::string, QSqlQuery>> statements_;
  // The statements prepared through the ODBC interface, by text.
  std::unordered_map<std::string, std::unique_ptr<OdbcStatement>> odbcStatements_;
  std::unordered_map<std::string, std::list<std::pair<std::string, QSqlQuery>>::iterator>
      statementByText_;
  qlonglong schemaVersion_ = -1;
  std::unique_ptr<QSqlQuery> schemaVersionQuery_;
  // The run's transaction is open: segments are savepoints within it.
  bool inRun_ = false;
  // The writes of the open segment, in order, with their values.
  bool inSegment_ = false;
  std::vector<std::pair<std::string, std::vector<QVariant>>> segmentWrites_;
  size_t segmentSize_ = 0;  // the writes given to the open segment, in the background too
  QElapsedTimer segmentAge_;
  std::unique_ptr<WriteQueue> queue_;
  // The dialect's own runner of grouped writes, made at the first one.
  std::unique_ptr<GroupedWriter> groupedWriter_;
  bool groupedWriterMade_ = false;
  // Runs the writer's statements on a thread of its own, one at a time.
  std::unique_ptr<BackgroundWrites> background_;
  // The queue is sending what a statement waits for: its writes run here.
  bool sendingForAStatement_ = false;

  // Statement texts as read for their parameters.
  struct ParsedText {
    std::string positional;
    std::vector<std::string> params;
  };
  const ParsedText& Parsed(const std::string& sql);
  std::unordered_map<std::string, ParsedText> parsedTexts_;
};

// `text` with each occurrence of `secret` that stands as a whole replaced
// by "****": not where it is only part of a longer word ("x" in "exist").
std::string MaskedWhole(std::string text, const std::string& secret);

// Overwrites a secret's bytes before it is emptied, so that no copy is left
// in the freed buffer.
void Wipe(std::string& secret);

}  // namespace engine::sql
