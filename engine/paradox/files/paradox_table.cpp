#include "engine/paradox/files/paradox_table.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>

#include "engine/engine_error.h"
#include "engine/paradox/files/code_page.h"
#include "engine/paradox/files/field_values.h"
#include "engine/paradox/files/paradox_errors.h"
#include "engine/paradox/files/table_impl.h"
#include "platform/ansi_text.h"
#include "platform/files.h"

namespace engine::paradox {
namespace {

int FileVersionIdFor(int version, const std::string& table) {
  switch (version) {
    case 3: return 3;
    case 4: return 9;
    case 5: return 11;
    case 7: return 12;
    default: ThrowUnsupported(table, "version de table " + std::to_string(version) + " inconnue (3, 4, 5 ou 7)");
  }
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return platform::EqualsIgnoreAsciiCase(a, b);
}

}  // namespace

std::unique_ptr<ParadoxTable> ParadoxTable::Open(const std::string& dbPath, Mode mode) {
  return std::make_unique<TableImpl>(dbPath, mode);
}

std::unique_ptr<ParadoxTable> ParadoxTable::Create(const std::string& dbPath, const TableSchema& schema,
                                                   const CreateOptions& options) {
  const TableFamily family(dbPath);
  const std::string& table = family.dbFileName();
  const int fileVersionId = FileVersionIdFor(options.version, table);
  if (!IsSupportedCodePage(options.codePage))
    ThrowUnsupported(table, "page de code " + std::to_string(options.codePage) + " non prise en charge");
  if (fileVersionId < 5 && options.codePage != 437)
    ThrowUnsupported(table, "une table de version 3 est toujours en page de code 437");
  if (options.blockSizeKiB < 1 || options.blockSizeKiB > 32)
    ThrowGeneral(table, "taille de bloc invalide (1 à 32 Ko)");
  if (schema.keyFieldCount < 0 || schema.keyFieldCount > static_cast<int>(schema.fields.size()))
    ThrowGeneral(table, "clé primaire invalide");
  for (const char* extension : {"DB", "MB", "PX"})
    if (family.Find(extension)) ThrowGeneral(table, std::string("la table existe déjà (fichier .") + extension + ")");

  HeaderLayout layout;
  layout.tableFileName = table;
  layout.fileVersionId = fileVersionId;
  layout.codePage = options.codePage;
  layout.sortOrder = options.codePage == 1252 ? 0x62 : 0x00;
  layout.sortOrderName = options.codePage == 1252 ? "ANSIINTL" : "ascii";
  layout.blockSizeKiB = options.blockSizeKiB;
  layout.keyFields = schema.keyFieldCount;
  bool hasBlobs = false;
  for (size_t i = 0; i < schema.fields.size(); ++i) {
    const FieldDef& def = schema.fields[i];
    for (size_t j = 0; j < i; ++j)
      if (SameNameIgnoringCase(def.name, schema.fields[j].name)) ThrowGeneral(table, "champ " + def.name + " en double");
    FieldDescriptor field = ToDescriptor(def, fileVersionId, options.codePage, table);
    if (IsBlobStoredType(field.type)) {
      if (static_cast<int>(i) < schema.keyFieldCount) ThrowGeneral(table, "un mémo ne peut pas faire partie de la clé");
      hasBlobs = true;
    }
    layout.fields.push_back(std::move(field));
  }
  const TableHeader header = BuildTableHeader(layout, table);

  std::vector<std::string> created;
  try {
    {
      TableFile db = TableFile::CreateNew(dbPath, table);
      created.push_back(dbPath);
      db.WriteAt(0, header.raw.data(), header.raw.size());
    }
    if (hasBlobs) {
      BlobFile::Create(family.PathFor("MB"), family.FileNameFor("MB"));
      created.push_back(family.PathFor("MB"));
    }
    if (header.keyFields > 0) {
      TableFile px = TableFile::CreateNew(family.PathFor("PX"), family.FileNameFor("PX"));
      created.push_back(family.PathFor("PX"));
      PrimaryIndex index(std::move(px), header, family.FileNameFor("PX"));
      index.Rewrite({});
    }
  } catch (...) {
    for (const std::string& path : created) platform::DeleteFile(path);
    throw;
  }
  return Open(dbPath, Mode::ReadWrite);
}

TableImpl::TableImpl(const std::string& dbPath, Mode mode) : family_(dbPath), mode_(mode) { OpenFiles(); }

void TableImpl::OpenFiles() {
  const bool writable = mode_ == Mode::ReadWrite;
  const std::string& name = family_.dbFileName();
  if (writable) {
    LockForWriting();
  } else {
    db_ = TableFile::Open(family_.dbPath(), TableFile::Access::Read, name);
  }
  std::optional<WriteJournal::State> journal = WriteJournal::Read(family_.dbPath(), name);
  const bool interrupted = journal && journal->UnderWay();
  if (!writable && interrupted) {
    RepairForReading();
    journal = WriteJournal::Read(family_.dbPath(), name);
  }
  if (writable && interrupted) UndoInterruptedChange(*journal);
  if (!writable && journal && !journal->UnderWay()) RemoveJournalLeftBehind(journal);
  openedSequence_.reset();
  if (!writable && journal) openedSequence_ = journal->sequence;

  if (writable && interrupted) {
    LoadHeaderAndChain();
    RepairAfterInterruptedChange();
  } else if (writable) {
    LoadHeaderAndChain();
    CheckCountersAgreeWithChain();
    if (journal && journal->indexBehind) WriteIndexLeftBehind();
    if (journal) WriteJournal::Remove(family_.dbPath());  // left by a writer that ended between two changes
  } else {
    // A writer may change the table while it is read here: a disagreement
    // is its change under way, not damage, when the journal moved or a
    // writer holds the table.
    try {
      LoadHeaderAndChain();
      CheckCountersAgreeWithChain();
    } catch (const EngineError& error) {
      if (error.code() == EngineErrorCode::CorruptFile && (ChangedSinceOpen() || db_.HeldByAnotherWriter()))
        ThrowBeingWritten();
      throw;
    }
  }
  fields_.clear();
  bool hasBlobs = false;
  for (const FieldDescriptor& field : header_.fields) {
    fields_.push_back(ToFieldDef(field, header_.codePage));
    hasBlobs = hasBlobs || IsBlobStoredType(field.type);
  }
  blobs_.reset();
  if (hasBlobs) {
    if (const auto path = family_.Find("MB"))
      blobs_.emplace(TableFile::Open(*path, writable ? TableFile::Access::ReadWrite : TableFile::Access::Read,
                                     family_.FileNameFor("MB")),
                     writable);
  }
  hasSecondaryIndexes_ = family_.HasSecondaryIndexes();
  writing_ = false;
}

TableImpl::~TableImpl() {
  try {
    WriteIndex();
  } catch (const std::exception&) {
    // The journal stays, saying that the .PX is behind: the next opening
    // writes it.
    if (journal_) journal_->Abandon();
  }
  // The journal goes before the lock (the .DB's closing) is released.
  journal_.reset();
  index_.reset();
}

// One change of the table between the journal's Begin and End. A change
// that raises is put back at once (SettleAbandonedChange); so is a change
// whose End cannot be written (a journal file that is not mapped fails like
// any file), which then raises.
class TableImpl::Change {
 public:
  explicit Change(TableImpl& table)
      : table_(table), journal_(table.journal_.get()), exceptions_(std::uncaught_exceptions()) {
    table.blobsLengthBeforeChange_ = -1;
    table.storedByChange_.clear();
    table.replacedByChange_.clear();
    table.blobsEmptiedByChange_ = false;
    if (journal_ != nullptr) journal_->Begin();
  }
  ~Change() noexcept(false) {
    if (journal_ == nullptr) {
      if (std::uncaught_exceptions() == exceptions_) table_.ReleaseBlobsAfterCommit();
      return;
    }
    if (std::uncaught_exceptions() > exceptions_) {
      table_.SettleAbandonedChange();
      return;
    }
    try {
      journal_->End();
    } catch (...) {
      table_.SettleAbandonedChange();
      throw;
    }
    table_.ReleaseBlobsAfterCommit();
  }
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;

 private:
  TableImpl& table_;
  WriteJournal* journal_;
  int exceptions_;
};

int TableImpl::Version() const {
  const int id = header_.fileVersionId;
  if (id <= 4) return 3;
  if (id <= 9) return 4;
  if (id <= 11) return 5;
  return 7;
}

std::vector<StoredField> TableImpl::StoredFields() const {
  std::vector<StoredField> fields;
  for (const FieldDescriptor& f : header_.fields)
    fields.push_back({f.name, static_cast<int>(f.type), f.size, f.length});
  return fields;
}

std::string TableImpl::ReadBlobBytes(const FieldDescriptor& field, const uint8_t* record) const {
  const StoredBlob blob = ReadBlobTail(field, record);
  if (blob.InRecordOnly())
    return std::string(reinterpret_cast<const char*>(record + field.offset), blob.length);
  if (!blobs_) ThrowCorrupt(family_.FileNameFor("MB"), "fichier des mémos absent");
  return blobs_->Read(blob.pointer, blob.length);
}

Value TableImpl::ReadField(size_t index, const uint8_t* record, bool convertText) const {
  const FieldDescriptor& field = header_.fields[index];
  if (!IsBlobStoredType(field.type)) return DecodeScalar(field, record, header_.codePage, convertText);
  if (IsAllZero(record + field.offset, field.length)) return Value();
  return BlobValue(field, ReadBlobBytes(field, record), header_.codePage, convertText);
}

void TableImpl::ReadRecord(const uint8_t* record, std::vector<Value>& row, bool convertText) const {
  row.resize(header_.fields.size());
  for (size_t i = 0; i < header_.fields.size(); ++i) row[i] = ReadField(i, record, convertText);
}

void TableImpl::ReadRow(int64_t position, std::vector<Value>& row) const {
  ReadRecord(blocks_->Record(blocks_->Locate(position)), row, true);
}

void TableImpl::ReadStoredRow(int64_t position, std::vector<Value>& row) const {
  ReadRecord(blocks_->Record(blocks_->Locate(position)), row, false);
}

void TableImpl::ReadFields(int64_t position, const std::vector<int>& fields, std::vector<Value>& row) const {
  const uint8_t* record = blocks_->Record(blocks_->Locate(position));
  row.assign(header_.fields.size(), Value());
  for (const int field : fields) {
    if (field < 0 || static_cast<size_t>(field) >= header_.fields.size())
      ThrowGeneral(FileName(), "champ " + std::to_string(field) + " inexistant");
    row[static_cast<size_t>(field)] = ReadField(static_cast<size_t>(field), record, true);
  }
}

void TableImpl::CheckRowSize(const std::vector<Value>& row) const {
  if (row.size() != header_.fields.size())
    ThrowGeneral(FileName(), "la ligne a " + std::to_string(row.size()) + " valeurs pour " +
                                 std::to_string(header_.fields.size()) + " champs");
}

void TableImpl::ThrowIfNotWritable(bool hasSecondaryIndexes) const {
  const std::string& name = FileName();
  if (hasSecondaryIndexes)
    ThrowUnsupported(name, "la table a des index secondaires, que ce programme ne sait pas tenir à jour ; "
                           "supprimez-les avec le logiciel qui les a créés, puis recommencez");
  if (!IsSupportedCodePage(header_.codePage))
    ThrowUnsupported(name, "page de code " + std::to_string(header_.codePage) + " non prise en charge en écriture");
}

void TableImpl::BeginWrite() {
  const std::string& name = FileName();
  if (mode_ != Mode::ReadWrite) ThrowGeneral(name, "table ouverte en lecture seule");
  if (!writing_) hasSecondaryIndexes_ = family_.HasSecondaryIndexes();
  ThrowIfNotWritable(hasSecondaryIndexes_);
  if (writing_) return;
  if (!journal_) journal_ = std::make_unique<WriteJournal>(family_.dbPath(), name, header_.BlockSize());
  blocks_->SetJournal(journal_.get());
  if (header_.keyFields > 0 && !index_) OpenPrimaryIndex();
  // The counters are made to agree with the chain, which reads decide by.
  header_.numRecords = static_cast<uint32_t>(blocks_->RowCount());
  header_.usedBlocks = static_cast<uint16_t>(blocks_->chain().size());
  header_.lastBlock = blocks_->chain().empty() ? 0 : blocks_->chain().back().number;
  for (const ChainBlock& block : blocks_->chain())  // new blocks must not land on one in use
    header_.totalBlocks = std::max(header_.totalBlocks, block.number);
  header_.StoreUpdateTime(static_cast<uint32_t>(std::time(nullptr)));
  {
    Change change(*this);
    blocks_->WriteHeader();
  }
  writing_ = true;
}

void TableImpl::SyncIndex() {
  const DataBlocks::IndexChanges changes = blocks_->TakeIndexChanges();
  if (!index_ || !changes.any || indexBehind_) return;
  journal_->SetIndexBehind(true);
  indexBehind_ = true;
}

void TableImpl::WriteIndex() {
  if (!indexBehind_) return;
  index_->Rewrite(blocks_->chain());
  journal_->SetIndexBehind(false);
  indexBehind_ = false;
}

BlobFile& TableImpl::Blobs() {
  if (!blobs_) {
    if (const auto path = family_.Find("MB"))
      blobs_.emplace(TableFile::Open(*path, TableFile::Access::ReadWrite, family_.FileNameFor("MB")), true);
    else
      blobs_.emplace(BlobFile::Create(family_.PathFor("MB"), family_.FileNameFor("MB")));
  }
  return *blobs_;
}

void TableImpl::EncodeRow(const std::vector<Value>& row, const uint8_t* old, std::vector<uint8_t>& record,
                          std::vector<PendingBlob>& pending, uint32_t& autoIncrement) const {
  record.assign(header_.recordSize, 0);
  const int codePage = header_.codePage;
  const std::string& table = FileName();
  for (size_t i = 0; i < header_.fields.size(); ++i) {
    const FieldDescriptor& field = header_.fields[i];
    const Value& value = row[i];
    uint8_t* bytes = record.data() + field.offset;
    const bool oldIsNull = old == nullptr || IsAllZero(old + field.offset, field.length);
    auto keepOld = [&] { std::memcpy(bytes, old + field.offset, field.length); };

    if (!IsWritableType(field.type)) {
      if (value.IsNull()) continue;
      const bool unchanged =
          !oldIsNull && (IsBlobStoredType(field.type)
                             ? BlobValue(field, ReadBlobBytes(field, old), codePage, true) == value
                             : DecodeScalar(field, old, codePage, true) == value);
      if (!unchanged) ThrowUnsupported(table, "le champ " + field.name + " ne peut pas être modifié");
      keepOld();
    } else if (IsBlobStoredType(field.type)) {
      std::string stored = BlobBytesForValue(field, value, codePage, table);
      if (stored.empty()) continue;
      if (!oldIsNull && ReadBlobTail(field, old).length == stored.size() && ReadBlobBytes(field, old) == stored) {
        keepOld();
      } else if (stored.size() <= static_cast<size_t>(field.length - 10)) {
        WriteBlobField(field, stored, 0, record.data());
      } else {
        pending.push_back({i, std::move(stored)});
      }
    } else if (field.type == StoredType::AutoInc && value.IsNull()) {
      if (old != nullptr) {
        keepOld();
        continue;
      }
      if (autoIncrement >= 0x7FFFFFFF) ThrowGeneral(table, "compteur du champ " + field.name + " épuisé");
      EncodeScalar(field, Value::Integer(++autoIncrement), record.data(), codePage, table);
    } else {
      EncodeScalar(field, value, record.data(), codePage, table);
      if (field.type == StoredType::AutoInc) {
        const int64_t given = DecodeSortableInt(bytes, 4);
        if (given > static_cast<int64_t>(autoIncrement)) autoIncrement = static_cast<uint32_t>(given);
      }
    }
  }
}

void TableImpl::StoreBlobs(std::vector<PendingBlob>& pending, std::vector<uint8_t>& record) {
  for (PendingBlob& blob : pending) {
    const FieldDescriptor& field = header_.fields[blob.field];
    BlobFile& blobs = Blobs();
    if (blobsLengthBeforeChange_ < 0) blobsLengthBeforeChange_ = blobs.file().size();
    const uint32_t pointer = blobs.Write(blob.bytes);
    storedByChange_.push_back(pointer);
    WriteBlobField(field, blob.bytes, pointer, record.data());
    std::string().swap(blob.bytes);  // a large value is not kept until the next write
  }
}

void TableImpl::FreeReplacedBlobs(const std::vector<uint8_t>& old, const uint8_t* replacement) {
  for (const FieldDescriptor& field : header_.fields) {
    if (!IsBlobStoredType(field.type) || IsAllZero(old.data() + field.offset, field.length)) continue;
    const StoredBlob blob = ReadBlobTail(field, old.data());
    if (blob.InRecordOnly()) continue;
    if (replacement != nullptr && ReadBlobTail(field, replacement).pointer == blob.pointer &&
        !IsAllZero(replacement + field.offset, field.length))
      continue;
    replacedByChange_.push_back(blob.pointer);
  }
}

void TableImpl::ReleaseBlobsAfterCommit() noexcept {
  if (replacedByChange_.empty() && !blobsEmptiedByChange_) return;
  try {
    if (blobsEmptiedByChange_) {
      if (blobs_) blobs_->Clear();
    } else {
      for (const uint32_t pointer : replacedByChange_) Blobs().Free(pointer);
    }
  } catch (...) {
    if (blobs_) blobs_->CutBackTo(blobs_->file().size());  // the free space read again
  }
  replacedByChange_.clear();
  blobsEmptiedByChange_ = false;
}

[[noreturn]] static void ThrowKeyViolation(const std::string& table) {
  throw EngineError(platform::Ansi("Violation de clé : la table ") + table +
                        platform::Ansi(" a déjà une ligne de même clé primaire."),
                    EngineErrorCode::KeyViolation);
}

int64_t TableImpl::InsertRow(const std::vector<Value>& row) {
  CheckRowSize(row);
  BeginWrite();
  std::vector<uint8_t>& record = record_;
  std::vector<PendingBlob>& pending = pending_;
  pending.clear();
  uint32_t autoIncrement = header_.autoIncrement;
  EncodeRow(row, nullptr, record, pending, autoIncrement);
  RecordLocation at = blocks_->End();
  if (header_.keyFields > 0) {
    bool found = false;
    at = blocks_->Seek(record.data(), found);
    if (found) ThrowKeyViolation(FileName());
  }
  {
    Change change(*this);
    StoreBlobs(pending, record);
    const uint32_t before = header_.autoIncrement;
    header_.autoIncrement = autoIncrement;
    try {
      if (autoIncrement != before) WriteAutoIncrement();
      at = blocks_->Insert(at, record.data());
    } catch (...) {
      header_.autoIncrement = before;
      throw;
    }
    SyncIndex();
  }
  return blocks_->PositionOf(at);
}

int64_t TableImpl::UpdateRow(int64_t position, const std::vector<Value>& row) {
  CheckRowSize(row);
  BeginWrite();
  const RecordLocation location = blocks_->Locate(position);
  const uint8_t* current = blocks_->Record(location);
  std::vector<uint8_t>& old = old_;
  old.assign(current, current + header_.recordSize);
  std::vector<uint8_t>& record = record_;
  std::vector<PendingBlob>& pending = pending_;
  pending.clear();
  uint32_t autoIncrement = header_.autoIncrement;
  EncodeRow(row, old.data(), record, pending, autoIncrement);

  const int keyBytes = header_.KeyBytes();
  const bool keyChanged = keyBytes > 0 && std::memcmp(record.data(), old.data(), keyBytes) != 0;
  RecordLocation target = location;
  if (keyChanged) {
    bool found = false;
    target = blocks_->Seek(record.data(), found);
    if (found) ThrowKeyViolation(FileName());
  }
  Change change(*this);
  StoreBlobs(pending, record);
  const bool counterMoved = autoIncrement != header_.autoIncrement;
  header_.autoIncrement = autoIncrement;
  if (counterMoved) WriteAutoIncrement();
  int64_t result = position;
  if (keyChanged) {
    // The row moves: written at its new place first, so that a failure
    // leaves it twice rather than lost.
    blocks_->Insert(target, record.data());
    bool found = false;
    blocks_->Remove(blocks_->Seek(old.data(), found));
    result = blocks_->PositionOf(blocks_->Seek(record.data(), found));
  } else {
    blocks_->Overwrite(location, record.data());
    if (counterMoved) blocks_->WriteHeader();
  }
  SyncIndex();
  FreeReplacedBlobs(old, record.data());
  return result;
}

void TableImpl::DeleteRow(int64_t position) {
  BeginWrite();
  const RecordLocation location = blocks_->Locate(position);
  const uint8_t* current = blocks_->Record(location);
  std::vector<uint8_t>& old = old_;
  old.assign(current, current + header_.recordSize);
  Change change(*this);
  blocks_->Remove(location);
  SyncIndex();
  FreeReplacedBlobs(old, nullptr);
}

void TableImpl::Empty() {
  BeginWrite();
  Change change(*this);
  blocks_->Clear();
  blobsEmptiedByChange_ = true;
  SyncIndex();
}

void TableImpl::WriteAutoIncrement() {
  // Before the row that takes the number: a killed writer leaves the
  // counter ahead (a number unused), never behind (a number given twice).
  header_.StoreCounters();
  db_.StoreWord(header_offset::kAutoIncrement, header_.raw.data() + header_offset::kAutoIncrement, 4);
}

const std::vector<uint8_t>& TableImpl::KeyOfValues(const std::vector<Value>& key) const {
  if (key.size() != static_cast<size_t>(header_.keyFields))
    ThrowGeneral(FileName(), "la clé primaire a " + std::to_string(header_.keyFields) + " champs");
  std::vector<uint8_t>& record = keyRecord_;
  record.assign(header_.recordSize, 0);
  for (size_t i = 0; i < key.size(); ++i)
    EncodeScalar(header_.fields[i], key[i], record.data(), header_.codePage, FileName());
  return record;
}

std::optional<int64_t> TableImpl::FindPrimaryKey(const std::vector<Value>& key) const {
  if (header_.keyFields == 0) return std::nullopt;
  const std::vector<uint8_t>& record = KeyOfValues(key);
  bool found = false;
  const RecordLocation location = blocks_->Seek(record.data(), found);
  if (!found) return std::nullopt;
  return blocks_->PositionOf(location);
}

}  // namespace engine::paradox
