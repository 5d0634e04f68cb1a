// The steps of a transaction as the session asks for them: typed, so that
// no piece ever reads a statement's text to learn what it does.
//
// A run on a SQL base is one transaction (Begin ... Commit, or Rollback
// after a failure). Within it, the writes go in segments, each opened by a
// savepoint and closed by its release; a refused statement takes its
// segment back to that savepoint, and the segment's writes are run again,
// so that a refusal undoes one row and nothing else. Outside a run (tests,
// tools), a segment is a transaction of its own.
#pragma once

namespace engine::sql {

enum class TransactionStep {
  Begin,
  Commit,
  Rollback,
  Savepoint,
  ReleaseSavepoint,
  RollbackToSavepoint,
};

}  // namespace engine::sql
