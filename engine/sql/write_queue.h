// Writes whose outcome is certain before they are sent, kept and sent in
// groups: many rows in one INSERT, many updates in one UPDATE ... FROM
// (VALUES ...). A row costs a fraction of a round trip to the server
// instead of one.
//
// A write is taken only when its shape is the plain INSERT or the UPDATE by
// primary key (see write_statement.h), its table is described by the
// dialect (queueable_table.h), and every value fits its column: no key
// already in the table, no NULL where the column refuses it, no text
// longer than its column, no number out of its type's range. Any other
// write is run at once by the session, after the writes kept, exactly as
// it would have been; so are the writes the server would refuse, which
// then report the server's own refusal for that row. The rows each write
// changes (1 for an insert; 1 or 0 for an update, as the key is in the
// table or not) are known at once.
//
// The server's refusal of a group is the last guard: it means the table
// holds something the description missed. The session then rolls the
// segment back and ends the run with the server's message.
//
// The queue calls nothing above it. What it must know of the base it asks
// for (Read: a table's description, or the values some of its columns
// hold), and the session answers (Describe, Count) before asking again;
// what it has to send it hands over as groups (TakeReady), which the
// session writes in the order given.
//
// QNIMPORT_ROW_AT_A_TIME=1 in the environment turns the queue off.
#pragma once

#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/sql/grouped_writer.h"
#include "engine/sql/queueable_table.h"
#include "engine/sql/write_statement.h"
#include "engine/value.h"

namespace engine::sql {

class SqlDialect;

class WriteQueue {
 public:
  // What the queue must learn of the base before it can answer.
  struct Read {
    enum class Kind {
      Facts,  // the table's description: Describe(table, dialect's QueueableFacts)
      Rows,   // the rows `select` returns: Count
    };
    Kind kind = Kind::Facts;
    std::string table;
    std::vector<int> columns;  // Rows: the columns counted, in table order
    std::string select;        // Rows: run as any statement, after the groups sent
  };

  explicit WriteQueue(const SqlDialect& dialect);

  // Takes the write (`sql` with '?' placeholders, `binds` in order) when
  // the server is certain to accept it, and sets `changed` to the rows it
  // changes. False: the caller runs it now, or, with `read` set, answers
  // it and asks again.
  bool TryTake(const std::string& sql, const std::vector<QVariant>& binds, int64_t& changed, std::optional<Read>& read);
  // The same for a row given as values: a write of `shape` (the table and
  // columns as a statement names them), `binds` in the order of its
  // columns. No text is read.
  bool TryTakeRow(const WriteStatement& shape, const std::vector<QVariant>& binds, int64_t& changed,
                  std::optional<Read>& read);
  // Whether every write of a text without NUL characters into `column` of
  // the table is certain to be accepted: the table is described (nothing
  // but its key and NOT NULL can refuse a row) and the column takes text
  // of any length. False with `read` set: answer it and ask again.
  bool AcceptsAnyText(const std::string& table, const std::string& column, std::optional<Read>& read);
  // The answers: the table's description (none: its writes are left
  // alone), and the rows of a Rows read; false when the queue cannot tell
  // their values apart as the server does (the write then runs at once).
  void Describe(const std::string& table, std::optional<QueueableTable> facts);
  bool Count(const Read& read, const std::vector<std::vector<Value>>& rows);
  // The groups to write now, in order, given once each.
  std::vector<RowGroup> TakeReady();
  // After a write run at once: keeps what the queue knows of keys true.
  void RanAtOnce(const std::string& sql, const std::vector<QVariant>& binds);
  bool Empty() const { return pendingRows_ == 0; }
  // Makes groups of all the writes kept (TakeReady).
  void Send();
  // A statement of the queue as statements of one row each, in order (the
  // statement itself when it has one row or is not the queue's).
  std::vector<std::pair<std::string, std::vector<QVariant>>> RowsOf(const std::string& sql,
                                                                    const std::vector<QVariant>& binds) const;
  // Makes groups of the writes kept (TakeReady), then forgets the tables'
  // descriptions and keys (after a change of schema).
  void ForgetTables();
  // Forgets the writes kept, unsent, and what it knew of the tables (after
  // the transaction they belong to was rolled back).
  void Drop();

 private:
  // How many rows hold each value of some columns (the primary key's, or
  // those an update is conditioned on), as the table holds them with the
  // writes kept; not known after a write the queue cannot follow.
  struct ColumnCounts {
    std::vector<int> columns;  // in table order
    bool known = false;
    std::unordered_map<std::string, int64_t> rows;
  };
  struct TableState {
    std::optional<QueueableTable> table;  // none: not queueable
    std::vector<ColumnCounts> counts;     // [0]: the primary key
    std::optional<size_t> pendingInsert;  // its inserts kept, whatever columns they name
    std::optional<size_t> pendingUpdate;  // the one update shape kept for it
    std::vector<QVariant> nullRow;        // a NULL of each column's type
    size_t rowsAtStatistics = 0;          // its rows when its statistics were last refreshed
  };
  // The writes of one shape (one statement text), in order.
  struct Pending {
    WriteStatement statement;
    std::vector<int> columnOf;  // position in the table of each value
    std::vector<int> conditionSet;  // updates: the columns they are conditioned on, in table order
    std::vector<std::vector<QVariant>> rows;
    std::unordered_map<std::string, size_t> rowOfCondition;  // updates: the row of each condition
  };

  // What the queue knows of one statement text: its shape and, from its
  // first write on, its table and the columns it names there (none when a
  // name is not the table's own), until the tables are forgotten.
  struct Text {
    std::optional<WriteStatement> statement;
    bool resolved = false;
    TableState* state = nullptr;
    std::optional<std::vector<int>> columns;           // set, or filled
    std::optional<std::vector<int>> conditionColumns;  // updates
    bool leavesOutRequired = false;                    // inserts: a NOT NULL column not named
  };

  // The table's state; null, with the description asked for, when the
  // table is not described yet.
  TableState* StateOf(const std::string& table);
  // `key`: the statement's text, or its shape's key (ShapeKey).
  bool Take(const std::string& key, Text& text, const std::vector<QVariant>& binds, int64_t& changed);
  Text& Parsed(const std::string& sql);
  Text& OfShape(const std::string& key, const WriteStatement& shape);
  // Sets the text's table and columns, once; false when its table is not
  // queueable.
  bool Resolve(Text& text);
  ColumnCounts& CountsFor(TableState& state, std::vector<int> columns);
  // Whether the counts are known; false with their rows asked for.
  bool Known(const std::string& table, TableState& state, ColumnCounts& counts);
  std::optional<std::vector<int>> ColumnsOf(const QueueableTable& table,
                                            const std::vector<std::string>& names) const;
  bool Fits(const QueueableTable& table, const std::vector<int>& columns,
            const std::vector<QVariant>& binds) const;
  // The values of `set`'s columns among `values` (of `columns`) as text that
  // compares as the server compares them; "" with `null` set when one is
  // NULL; none when the queue cannot tell.
  std::optional<std::string> TupleOf(const QueueableTable& table, const std::vector<int>& set,
                                     const std::vector<int>& columns, const std::vector<QVariant>& values,
                                     bool& null) const;
  void Inserted(TableState& state, const std::vector<int>& columns, const std::vector<QVariant>& values);
  void Updated(TableState& state, const std::vector<int>& setColumns);
  bool TakeInsert(const Text& text, const std::vector<QVariant>& binds);
  bool TakeUpdate(const std::string& sql, const Text& text, const std::vector<QVariant>& binds,
                  int64_t& changed);
  Pending& PendingFor(const std::string& sql, const WriteStatement& s, std::vector<int> columns);
  // The inserts kept for the table: every column of the table named, in
  // table order.
  Pending& PendingInsertFor(const std::string& tableName, TableState& state);
  // Adds the row to the writes kept; sends the table's writes when the
  // statement is full.
  void Keep(Pending& pending, std::vector<QVariant> binds);
  // Sends the table's inserts kept, then, `withUpdate`, its updates: the
  // order Send keeps within a table (an update kept reaches no insert kept
  // after it, so the inserts may go first alone). Writes to other tables go
  // on waiting: a queueable table has nothing that ties its rows to those of
  // another.
  void SendTable(const std::string& table, bool withUpdate);
  void SendOne(Pending& pending);
  // The statement of `rows` rows of the writes kept.
  std::string GroupedText(const Pending& pending, const TableState& state, size_t rows) const;
  // Before an update conditioned on other columns than the key: the
  // table's statistics refreshed when it has doubled since they last were.
  void RefreshStatistics(const std::string& tableName, TableState& state, const Pending& update);

  const SqlDialect& dialect_;
  bool enabled_;
  std::optional<Read> needed_;  // what the write being taken waits for
  std::vector<RowGroup> ready_;
  std::unordered_map<std::string, Text> parsed_;
  // By the table's identity (QueueableTable::object), and by each name the
  // statements give it.
  std::unordered_map<std::string, TableState> tables_;
  std::unordered_map<std::string, TableState*> stateByName_;
  // The statements of many rows sent, with the statement of one of their
  // rows and its values' count.
  struct RowText {
    std::string sql;
    size_t width = 0;
  };
  std::unordered_map<std::string, RowText> rowTexts_;
  std::vector<Pending> pending_;  // inserts are sent before updates
  std::unordered_map<std::string, size_t> pendingBySql_;
  size_t pendingRows_ = 0;
};

}  // namespace engine::sql
