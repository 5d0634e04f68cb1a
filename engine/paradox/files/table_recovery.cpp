// Opening a table: its header checked against its chain of blocks, and
// what a writer killed during a change left repaired.
//
// A change (write_journal.h) moves the chain by single stores and keeps the
// rows it overwrites in the journal; everything else it writes follows from
// the chain. So a writer that finds a change under way puts the kept bytes
// back and recomputes the rest: the header's counters, the backward links,
// the free list, the .PX. It says so through NoticeRepair. Outside of that,
// the header must agree with the chain: a table whose counts disagree is
// damaged, whatever another reader would make of it.
#include <algorithm>
#include <chrono>
#include <thread>
#include <unordered_set>
#include <utility>

#include "engine/engine_error.h"
#include "engine/paradox/files/field_codec.h"
#include "engine/paradox/files/field_values.h"
#include "engine/paradox/files/paradox_errors.h"
#include "engine/paradox/files/repair_notice.h"
#include "engine/paradox/files/table_impl.h"
#include "platform/ansi_text.h"

namespace engine::paradox {
namespace {

// A reader that looks whether a writer is there holds a shared lock for an
// instant: a writer opening the table then waits that long.
constexpr int kLockAttempts = 20;
constexpr auto kLockPause = std::chrono::milliseconds(10);

}  // namespace

void TableImpl::LockForWriting() {
  const std::string& name = family_.dbFileName();
  for (int attempt = 1;; ++attempt) {
    db_ = TableFile::Open(family_.dbPath(), TableFile::Access::ReadWrite, name);
    if (!db_.TryLockExclusive()) {
      if (attempt < kLockAttempts) {
        std::this_thread::sleep_for(kLockPause);
        continue;
      }
      throw EngineError(platform::Ansi("La table ") + name +
                            platform::Ansi(" est déjà ouverte en écriture par un autre programme ou une autre "
                                           "session : fermez-la, puis recommencez."),
                        EngineErrorCode::TableLocked);
    }
    // Another writer may have replaced the file (a restructure) while we waited.
    if (db_.StillAtPath() || attempt == kLockAttempts) break;
  }
}

void TableImpl::LoadHeaderAndChain() {
  const std::string& name = family_.dbFileName();
  uint8_t prefix[4];
  if (db_.size() < header_offset::kExtension) ThrowCorrupt(name, "fichier trop court");
  db_.ReadAt(0, prefix, sizeof prefix);
  const int headerSize = HeaderSizeFromPrefix(prefix);
  if (headerSize < header_offset::kExtension || headerSize > db_.size()) ThrowCorrupt(name, "taille d'en-tête invalide");
  std::vector<uint8_t> bytes(headerSize);
  db_.ReadAt(0, bytes.data(), bytes.size());
  header_ = ParseTableHeader(bytes, name);
  if (header_.encrypted)
    ThrowUnsupported(name, "la table est protégée par un mot de passe ; retirez la protection avec le logiciel "
                           "qui l'a créée, puis recommencez");
  blocks_ = std::make_unique<DataBlocks>(db_, header_);
  blocks_->Load();
}

void TableImpl::CheckCountersAgreeWithChain() const {
  const int64_t rows = blocks_->RowCount();
  if (header_.numRecords != rows)
    ThrowCorrupt(family_.dbFileName(), "l'en-tête compte " + std::to_string(header_.numRecords) +
                                           " lignes, les blocs " + std::to_string(rows));
}

void TableImpl::UndoInterruptedChange(const WriteJournal::State& journal) {
  if (journal.imageOffset == 0) return;
  if (journal.imageOffset + static_cast<int64_t>(journal.image.size()) > db_.size())
    ThrowCorrupt(family_.dbFileName() + ".qnj", "journal d'écriture hors de la table");
  db_.WriteAt(journal.imageOffset, journal.image.data(), journal.image.size());
}

void TableImpl::RepairAfterInterruptedChange() {
  const std::string& name = family_.dbFileName();
  blocks_->RepairFromChain();
  blocks_->WriteHeader();
  if (blocks_->chain().empty()) db_.Truncate(header_.headerSize);
  std::string repaired = "compteurs de l'en-tête";
  if (header_.keyFields > 0) {
    OpenPrimaryIndex();
    index_->Rewrite(blocks_->chain());
    repaired += " et index primaire (" + family_.FileNameFor("PX") + ")";
  }
  blocks_->TakeIndexChanges();
  WriteJournal::Remove(family_.dbPath());  // the table stands as repaired from here
  NoticeRepair(platform::Ansi("La table ") + name +
               platform::Ansi(" n'avait pas été fermée : le programme qui l'écrivait s'est arrêté pendant une "
                              "modification. Elle a été réparée (" + repaired + " recalculés d'après ses " +
                              std::to_string(blocks_->RowCount()) + " lignes)."));
}

void TableImpl::SettleAbandonedChange() noexcept {
  try {
    journal_->PutBackImage(db_);
    LoadHeaderAndChain();  // the chain as the file holds it, whatever the change left in memory
    blocks_->RepairFromChain();
    blocks_->WriteHeader();
    const int64_t whole = header_.headerSize + int64_t{header_.totalBlocks} * header_.BlockSize();
    if (db_.size() > whole) db_.Truncate(whole);  // blocks the header does not count hold nothing
    if (index_) {
      // Written whole from a fresh reading: what the failed change left in
      // memory of the index may be ahead of its file.
      index_.reset();
      OpenPrimaryIndex();
      index_->Rewrite(blocks_->chain());
    }
    blocks_->TakeIndexChanges();
    blocks_->SetJournal(journal_.get());
    journal_->End();
  } catch (...) {
    journal_->Abandon();
    writing_ = false;  // the next change opens the .PX again
    replacedByChange_.clear();
    blobsEmptiedByChange_ = false;
    return;
  }
  SettleAbandonedBlobs();
}

void TableImpl::SettleAbandonedBlobs() noexcept {
  std::vector<uint32_t> stored = std::move(storedByChange_);
  std::vector<uint32_t> replaced = std::move(replacedByChange_);
  const bool emptied = std::exchange(blobsEmptiedByChange_, false);
  storedByChange_.clear();
  replacedByChange_.clear();
  if (!blobs_) return;
  try {
    if (emptied) {
      if (blocks_->RowCount() == 0) blobs_->Clear();
      return;
    }
    const std::unordered_set<uint32_t> inUse = ReferencedBlobs();
    const auto unused = [&inUse](uint32_t pointer) { return inUse.count(pointer) == 0; };
    if (blobsLengthBeforeChange_ >= 0 && std::all_of(stored.begin(), stored.end(), unused)) {
      // Every unit past the old length was taken by this change.
      blobs_->CutBackTo(blobsLengthBeforeChange_);
    } else {
      blobs_->CutBackTo(blobs_->file().size());  // the free space read again
    }
    for (const uint32_t pointer : stored) {
      if (unused(pointer) && (pointer & ~uint32_t{0xFF}) < blobs_->file().size()) blobs_->Free(pointer);
    }
    for (const uint32_t pointer : replaced) {
      if (unused(pointer)) blobs_->Free(pointer);
    }
  } catch (...) {
    if (blobs_) blobs_->CutBackTo(blobs_->file().size());
  }
}

std::unordered_set<uint32_t> TableImpl::ReferencedBlobs() const {
  std::unordered_set<uint32_t> pointers;
  for (int64_t row = 0; row < blocks_->RowCount(); ++row) {
    const uint8_t* record = blocks_->Record(blocks_->Locate(row));
    for (const FieldDescriptor& field : header_.fields) {
      if (!IsBlobStoredType(field.type) || IsAllZero(record + field.offset, field.length)) continue;
      const StoredBlob blob = ReadBlobTail(field, record);
      if (!blob.InRecordOnly()) pointers.insert(blob.pointer);
    }
  }
  return pointers;
}

void TableImpl::OpenPrimaryIndex() {
  const auto existing = family_.Find("PX");
  TableFile file = existing ? TableFile::Open(*existing, TableFile::Access::ReadWrite, family_.FileNameFor("PX"))
                            : TableFile::CreateNew(family_.PathFor("PX"), family_.FileNameFor("PX"));
  index_ = std::make_unique<PrimaryIndex>(std::move(file), header_, family_.FileNameFor("PX"));
}

void TableImpl::WriteIndexLeftBehind() {
  if (header_.keyFields == 0) return;
  OpenPrimaryIndex();
  index_->Rewrite(blocks_->chain());
}

void TableImpl::RepairForReading() {
  if (db_.HeldByAnotherWriter()) ThrowBeingWritten();
  // The writer is gone: a writer of our own repairs the table, then it is
  // read as it stands.
  TableImpl repairer(family_.dbPath(), Mode::ReadWrite);
}

void TableImpl::RemoveJournalLeftBehind(std::optional<WriteJournal::State>& journal) {
  if (!db_.TryLockExclusive()) return;  // its writer is at work
  const auto current = WriteJournal::Read(family_.dbPath(), family_.dbFileName());
  const bool indexBehind = current && !current->UnderWay() && current->indexBehind;
  if (current && !current->UnderWay() && !indexBehind) {
    WriteJournal::Remove(family_.dbPath());
    journal.reset();
  }
  db_.Unlock();
  if (indexBehind) {
    // The .PX, which a reader here does not use but other programs do, is
    // written by a writer of our own first.
    RepairForReading();
    journal = WriteJournal::Read(family_.dbPath(), family_.dbFileName());
  }
}

void TableImpl::ThrowBeingWritten() const { paradox::ThrowBeingWritten(family_.dbFileName()); }

bool TableImpl::ChangedSinceOpen() const {
  if (mode_ == Mode::ReadWrite) return false;
  const std::optional<WriteJournal::State> journal = WriteJournal::Read(family_.dbPath(), family_.dbFileName());
  const std::optional<uint64_t> sequence = journal ? std::optional<uint64_t>(journal->sequence) : std::nullopt;
  if (sequence != openedSequence_) return true;
  if (header_.raw.empty()) return false;
  std::vector<uint8_t> counters(static_cast<size_t>(header_.CounterBytes()));
  db_.ReadAt(0, counters.data(), counters.size());
  return !std::equal(counters.begin(), counters.end(), header_.raw.begin());
}

}  // namespace engine::paradox
