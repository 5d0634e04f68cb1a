// One Paradox table: the .DB file with its .MB (memos and blobs) and .PX
// (primary index) beside it.
//
// Rows are addressed by position, 0 to RowCount() - 1, in the table's order:
// key order for a keyed table, the order of the block chain otherwise. A
// write keeps every file consistent on disk when it returns, so a process
// that dies between two writes leaves a table that any reader opens.
// Every failure raises engine::EngineError; a damaged or hostile file never
// makes a read go out of bounds.
//
// One object per table and process: a ReadOnly object does not see what
// another object writes after it opened the table (ChangedSinceOpen tells
// when that happened).
//
// A writer killed at any point leaves every row that counts whole. What
// else it was changing is recomputed by the next opening, which says so
// (repair_notice.h); a reader that opens the table meanwhile gets
// TableLocked while a writer is at work and repairs the table itself when
// the writer is gone. A header whose counts disagree with the blocks in
// any other way is a damaged table (CorruptFile).
//
// Limits: password-protected tables are refused (Unsupported) when opened.
// A table with secondary index files beside it (.Xnn, .Ynn, .XGn, .YGn)
// reads, but every write is refused (Unsupported) before anything is
// written, because those indexes would go stale. Alpha keys are ordered by
// their stored bytes, which is the collation of the "ascii" language driver.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/field_def.h"
#include "engine/value.h"

namespace engine::paradox {

// A new table's file format. Tables in code page 437 or 850 get the
// language driver "ascii" (its collation is byte order, which is how keys
// are ordered here); tables in code page 1252 get "ANSIINTL".
struct CreateOptions {
  int version = 7;           // file version: 3, 4, 5 or 7
  int codePage = 437;        // 437, 850 or 1252 (version 3: 437 only)
  int blockSizeKiB = 4;      // 1 to 32
};

// A field as its table's header describes it.
struct StoredField {
  std::string name;  // in the table's code page
  int typeCode = 0;  // 1 Alpha, 2 Date, 3 Short, ... 24 Bytes
  int size = 0;      // the descriptor's size (a BCD field: its decimals)
  int length = 0;    // bytes in the record
};

class ParadoxTable {
 public:
  enum class Mode { ReadOnly, ReadWrite };

  // Opens NAME.DB; the companion files are found beside it without regard
  // to letter case. ReadWrite takes an exclusive lock on the table: a second
  // writer, in this process or another, gets EngineError (TableLocked). A
  // ReadOnly opening while a writer is in the middle of a change gets
  // TableLocked too: try again a moment later.
  static std::unique_ptr<ParadoxTable> Open(const std::string& dbPath, Mode mode);
  // Creates the table's files, replacing none: an existing table raises.
  // A Memo or Blob field of size 0 keeps 10 bytes in the row.
  static std::unique_ptr<ParadoxTable> Create(const std::string& dbPath,
                                              const TableSchema& schema,
                                              const CreateOptions& options = {});
  virtual ~ParadoxTable() = default;

  // The .DB file's name, such as "PATIENTS.DB".
  virtual const std::string& FileName() const = 0;
  virtual std::vector<StoredField> StoredFields() const = 0;
  // Whether secondary index files stand beside the table (writes refused).
  virtual bool HasSecondaryIndexes() const = 0;
  // Raises the EngineError (Unsupported) that a write would raise before
  // writing anything, whatever the mode: secondary index files beside the
  // table, a code page this engine does not write. Returns when a writer
  // may write.
  virtual void RequireWritable() const = 0;

  virtual const std::vector<FieldDef>& Fields() const = 0;
  virtual int KeyFieldCount() const = 0;
  virtual int CodePage() const = 0;
  virtual int Version() const = 0;
  virtual int64_t RowCount() const = 0;

  // Text comes back as Windows-1252 whatever the table's code page. Alpha
  // text ends at its first NUL byte; Bytes and blobs come back as text
  // holding their bytes (a graphic without its 8-byte prefix); a BCD as a
  // float.
  virtual void ReadRow(int64_t position, std::vector<Value>& row) const = 0;
  // The same, with text and memos left as stored, in the table's code page.
  virtual void ReadStoredRow(int64_t position, std::vector<Value>& row) const = 0;
  // As ReadRow, for the fields at `fields` only (indexes into Fields()); the
  // row's other values are null. Spares the reading of memos not asked for.
  virtual void ReadFields(int64_t position, const std::vector<int>& fields, std::vector<Value>& row) const = 0;
  // Text is stored in the table's code page. Returns the new row's position.
  // A duplicate primary key raises EngineError (KeyViolation) and writes
  // nothing. A null AutoInc value takes the table's next number. BCD,
  // formatted memo, OLE and graphic fields take null only (UpdateRow: or
  // their unchanged value).
  virtual int64_t InsertRow(const std::vector<Value>& row) = 0;
  // Returns the row's position afterwards (a changed key may move it).
  virtual int64_t UpdateRow(int64_t position, const std::vector<Value>& row) = 0;
  virtual void DeleteRow(int64_t position) = 0;
  virtual void Empty() = 0;
  // The position of the row with this primary key, if any.
  virtual std::optional<int64_t> FindPrimaryKey(const std::vector<Value>& key) const = 0;

  // Adds a field at the end, keeping every row and value: the table is
  // rewritten into new files that replace the old ones only once complete.
  virtual void AddField(const FieldDef& field) = 0;

  // The .PX of a keyed table follows the rows once a writer's changes are
  // done, not at each: here, or at the latest when the table closes (a
  // failure then leaves it to the next opening). Raises EngineError when
  // the .PX cannot be written; the next opening writes it then.
  virtual void WriteIndex() = 0;

  // ReadOnly: whether a writer has changed the table since this object
  // opened it, so that what was read may mix two states. Always false for
  // the writer itself.
  virtual bool ChangedSinceOpen() const = 0;
};

}  // namespace engine::paradox
