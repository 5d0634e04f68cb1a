// The ParadoxTable behind ParadoxTable::Open and ParadoxTable::Create.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/paradox/files/blob_file.h"
#include "engine/paradox/files/data_blocks.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/paradox/files/primary_index.h"
#include "engine/paradox/files/table_family.h"
#include "engine/paradox/files/table_file.h"
#include "engine/paradox/files/table_header.h"
#include "engine/paradox/files/write_journal.h"

namespace engine::paradox {

class TableImpl : public ParadoxTable {
 public:
  TableImpl(const std::string& dbPath, Mode mode);
  ~TableImpl() override;

  const std::string& FileName() const override { return family_.dbFileName(); }
  std::vector<StoredField> StoredFields() const override;
  bool HasSecondaryIndexes() const override { return hasSecondaryIndexes_; }
  void RequireWritable() const override { ThrowIfNotWritable(family_.HasSecondaryIndexes()); }
  const std::vector<FieldDef>& Fields() const override { return fields_; }
  int KeyFieldCount() const override { return header_.keyFields; }
  int CodePage() const override { return header_.codePage; }
  int Version() const override;
  int64_t RowCount() const override { return blocks_->RowCount(); }

  void ReadRow(int64_t position, std::vector<Value>& row) const override;
  void ReadStoredRow(int64_t position, std::vector<Value>& row) const override;
  void ReadFields(int64_t position, const std::vector<int>& fields, std::vector<Value>& row) const override;
  int64_t InsertRow(const std::vector<Value>& row) override;
  int64_t UpdateRow(int64_t position, const std::vector<Value>& row) override;
  void DeleteRow(int64_t position) override;
  void Empty() override;
  std::optional<int64_t> FindPrimaryKey(const std::vector<Value>& key) const override;
  void AddField(const FieldDef& field) override;
  void WriteIndex() override;
  bool ChangedSinceOpen() const override;

 private:
  class Change;
  // A value for a blob field that must go to the .MB before its record.
  struct PendingBlob {
    size_t field;
    std::string bytes;
  };

  void OpenFiles();
  // Locks the .DB against other writers, waiting a little for a reader
  // that looks whether a writer is there (table_recovery.cpp).
  void LockForWriting();
  // Reads the header and the chain; raises EngineError (CorruptFile) when
  // they disagree (table_recovery.cpp).
  void LoadHeaderAndChain();
  void CheckCountersAgreeWithChain() const;
  // A writer that finds the journal of a change cut short: puts its kept
  // bytes back (`undo`, before the chain is read) and, once the chain is
  // read, recomputes what follows from it (table_recovery.cpp).
  void UndoInterruptedChange(const WriteJournal::State& journal);
  void RepairAfterInterruptedChange();
  // A change that raised (a full disk, a call that failed): its kept bytes
  // put back and what follows the chain recomputed, as the next opening
  // would, and the .DB cut back to the blocks its header counts, all at
  // once and silently; the table stays open for writing. Only the .PX's
  // rewrite may need room on the disk: when any of it fails, the journal
  // stays saying a change is under way, for the next opening
  // (table_recovery.cpp).
  void SettleAbandonedChange() noexcept;
  // After such a change was put back: of the .MB values it stored and
  // those it replaced, the ones no row references now are released (the
  // rows the chain keeps decide: a change cut short may stand whole), the
  // .MB cut back to its length before the change when none it stored is
  // in use, and what is known of its free space read again. A failure
  // leaves them there (space lost, nothing referenced lost).
  void SettleAbandonedBlobs() noexcept;
  // After a change committed: the .MB values its rows no longer use are
  // released (all of them after Empty). Not before: a change put back
  // gives its rows their values again. A failure leaves them there (space
  // lost), the free space read again.
  void ReleaseBlobsAfterCommit() noexcept;
  // The .MB pointers that the table's rows hold.
  std::unordered_set<uint32_t> ReferencedBlobs() const;
  // index_ on the .PX, created empty when there is none (table_recovery.cpp).
  void OpenPrimaryIndex();
  // A writer that finds the journal of one gone between two changes with
  // the .PX behind the chain writes it (table_recovery.cpp).
  void WriteIndexLeftBehind();
  // A reader that finds a change under way: TableLocked while its writer
  // is there, otherwise the table is repaired by a writer of our own first.
  void RepairForReading();
  // A reader that finds the journal of a writer gone between two changes
  // removes it, holding the table's lock meanwhile (`journal` is reset);
  // one that says the .PX is behind goes through RepairForReading.
  void RemoveJournalLeftBehind(std::optional<WriteJournal::State>& journal);
  [[noreturn]] void ThrowBeingWritten() const;
  // What refuses every write: `hasSecondaryIndexes`, or the code page.
  void ThrowIfNotWritable(bool hasSecondaryIndexes) const;
  void WriteAutoIncrement();
  void ReadRecord(const uint8_t* record, std::vector<Value>& row, bool convertText) const;
  Value ReadField(size_t field, const uint8_t* record, bool convertText) const;
  std::string ReadBlobBytes(const FieldDescriptor& field, const uint8_t* record) const;
  // Encodes a row into `record`; blob values longer than their leader are
  // left in `pending`. `old` (UpdateRow) lets unchanged fields keep their
  // bytes, read-only types included.
  void EncodeRow(const std::vector<Value>& row, const uint8_t* old, std::vector<uint8_t>& record,
                 std::vector<PendingBlob>& pending, uint32_t& autoIncrement) const;
  void StoreBlobs(std::vector<PendingBlob>& pending, std::vector<uint8_t>& record);
  // Notes the .MB values of `old` that `replacement` (null: none) no longer
  // uses, for ReleaseBlobsAfterCommit.
  void FreeReplacedBlobs(const std::vector<uint8_t>& old, const uint8_t* replacement);
  void BeginWrite();
  // After a change: notes in the journal that the .PX is behind, when the
  // change moved what it holds (the first keys and counts of the blocks).
  void SyncIndex();
  BlobFile& Blobs();
  // A record holding the key's fields; valid until the next call.
  const std::vector<uint8_t>& KeyOfValues(const std::vector<Value>& key) const;
  void CheckRowSize(const std::vector<Value>& row) const;
  // The table rewritten with one more field (table_restructure.cpp).
  void RewriteWithField(const FieldDescriptor& field);

  TableFamily family_;
  Mode mode_;
  TableFile db_;
  TableHeader header_;
  std::unique_ptr<DataBlocks> blocks_;
  std::vector<FieldDef> fields_;
  std::optional<BlobFile> blobs_;
  std::unique_ptr<PrimaryIndex> index_;
  bool hasSecondaryIndexes_ = false;
  bool writing_ = false;
  bool indexBehind_ = false;               // the .PX waits for WriteIndex
  std::unique_ptr<WriteJournal> journal_;  // writers, from their first change
  std::optional<uint64_t> openedSequence_;  // readers: the journal's counter at the opening, if any
  // The buffers of the row being written, kept from one write to the next.
  std::vector<uint8_t> record_;       // the record being built
  std::vector<uint8_t> old_;          // the record it replaces or removes
  std::vector<PendingBlob> pending_;  // values for the .MB
  // The change under way: the .MB's length before it (-1: not written
  // yet), the values it stored there and those it replaced.
  int64_t blobsLengthBeforeChange_ = -1;
  std::vector<uint32_t> storedByChange_;
  std::vector<uint32_t> replacedByChange_;
  bool blobsEmptiedByChange_ = false;
  mutable std::vector<uint8_t> keyRecord_;  // the key searched for
};

}  // namespace engine::paradox
