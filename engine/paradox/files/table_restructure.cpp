// Adding a field: the table is rewritten into new files, packed, which
// replace the old ones only once complete. The .MB stays as it is: records
// point into it by file offset, and their bytes are copied unchanged.
#include <cstring>

#include "engine/paradox/files/code_page.h"
#include "engine/paradox/files/field_values.h"
#include "engine/paradox/files/paradox_errors.h"
#include "engine/paradox/files/table_impl.h"
#include "platform/ansi_text.h"

namespace engine::paradox {
namespace {

constexpr const char* kScratchSuffix = ".new";

// The header of the table with one more field, keeping what ties the
// table's files together and its counter.
TableHeader ExtendedHeader(const TableHeader& old, const FieldDescriptor& added, const std::string& table) {
  HeaderLayout layout;
  layout.tableFileName = table;
  layout.fileVersionId = old.fileVersionId;
  layout.codePage = old.codePage;
  layout.sortOrder = old.sortOrder;
  layout.sortOrderName = old.sortOrderName.empty() && old.HasExtension() ? "ascii" : old.sortOrderName;
  layout.blockSizeKiB = old.blockSizeKiB;
  layout.keyFields = old.keyFields;
  layout.fields = old.fields;
  // Appending at the end keeps the old offsets and the key, so an old record is a valid prefix of
  // a new one.
  layout.fields.push_back(added);
  TableHeader fresh = BuildTableHeader(layout, table);
  // BuildTableHeader put its own starting values in these bytes; the old table's replace them.
  for (int offset : {header_offset::kFamilySeq, header_offset::kChangeCount1, header_offset::kChangeCount2})
    fresh.raw[offset] = old.raw[offset];
  // Sets the member alone; the bytes in raw follow when RewriteWithField calls StoreCounters.
  fresh.autoIncrement = old.autoIncrement;
  return fresh;
}

}  // namespace

void TableImpl::AddField(const FieldDef& def) {
  BeginWrite();
  const std::string& table = FileName();
  for (const FieldDef& existing : fields_)
    if (platform::EqualsIgnoreAsciiCase(existing.name, def.name))
      ThrowGeneral(table, "le champ " + def.name + " existe déjà");
  RewriteWithField(ToDescriptor(def, header_.fileVersionId, header_.codePage, table));
}

// Copies the rows into scratch files, syncs them, renames them over the old ones, then reloads
// this object from the result. Until the first rename, the table's own files are not written here.
void TableImpl::RewriteWithField(const FieldDescriptor& added) {
  const std::string& table = FileName();
  TableHeader fresh = ExtendedHeader(header_, added, table);
  const int perBlock = fresh.RecordsPerBlock();
  const int blockSize = fresh.BlockSize();

  TableFile db = TableFile::CreateScratch(family_.dbPath() + kScratchSuffix, table);
  std::vector<ChainBlock> chain;
  std::vector<uint8_t> block(blockSize, 0);
  const int64_t rows = blocks_->RowCount();
  const int keyBytes = header_.KeyBytes();
  int inBlock = 0;
  // Writes out the block at the end of `chain`, whose one-based number is the chain's size. The
  // links are the next and previous numbers, 0 meaning none; the third word is the offset of the
  // last record, so 3 records of 30 bytes store 60.
  auto flush = [&](bool last) {
    const auto number = static_cast<uint16_t>(chain.size());
    WriteLe16(block.data(), last ? 0 : number + 1);
    WriteLe16(block.data() + 2, number - 1);
    WriteLe16(block.data() + 4, static_cast<uint16_t>((inBlock - 1) * fresh.recordSize));
    db.WriteAt(fresh.headerSize + static_cast<int64_t>(number - 1) * blockSize, block.data(), block.size());
    // Clearing matters for the next block: the added field's bytes are not written by the copy and
    // must be zero.
    std::fill(block.begin(), block.end(), 0);
    inBlock = 0;
  };
  for (int64_t row = 0; row < rows; ++row) {
    // A full block waits until another row arrives, so the final block, full or not, is left for
    // the flush that ends the chain. With 10 per block and 20 rows, row 10 flushes block 1 and
    // block 2 is flushed after the loop.
    if (inBlock == perBlock) flush(false);
    if (inBlock == 0) {
      if (chain.size() >= 0xFFFF) ThrowGeneral(table, "la table est pleine (65535 blocs)");
      chain.push_back({static_cast<uint16_t>(chain.size() + 1), 0, std::string()});
    }
    const uint8_t* record = blocks_->Record(blocks_->Locate(row));
    uint8_t* target = block.data() + 6 + static_cast<size_t>(inBlock) * fresh.recordSize;
    // Copies the old record size but advances by the new one, leaving the added field zero.
    std::memcpy(target, record, header_.recordSize);
    if (inBlock == 0 && keyBytes > 0) chain.back().firstKey.assign(reinterpret_cast<const char*>(record), keyBytes);
    ++inBlock;
    ++chain.back().records;
  }
  // With no rows there is no block at all, and firstBlock becomes 0 below.
  if (inBlock > 0) flush(true);

  const auto blockCount = static_cast<uint16_t>(chain.size());
  fresh.numRecords = static_cast<uint32_t>(rows);
  fresh.usedBlocks = fresh.totalBlocks = fresh.lastBlock = blockCount;
  fresh.firstBlock = blockCount > 0 ? 1 : 0;
  fresh.firstFreeBlock = 0;
  fresh.StoreCounters();
  db.WriteAt(0, fresh.raw.data(), fresh.raw.size());
  db.Sync();

  std::unique_ptr<PrimaryIndex> index;
  std::string pxPath;
  if (fresh.keyFields > 0) {
    // Reuses the path of an existing .PX so that the rename replaces that very file.
    pxPath = family_.Find("PX").value_or(family_.PathFor("PX"));
    TableFile px = TableFile::CreateScratch(pxPath + kScratchSuffix, family_.FileNameFor("PX"));
    index = std::make_unique<PrimaryIndex>(std::move(px), fresh, family_.FileNameFor("PX"));
    index->Rewrite(chain);
    index->file().Sync();
  }
  // Locked before it takes the table's name, so other writers find it held as soon as it appears
  // there.
  if (!db.TryLockExclusive()) ThrowGeneral(table, "fichier temporaire verrouillé");

  // The swap: index first, then the data, each by one rename.
  if (index) index->file().RenameTo(pxPath);
  db.RenameTo(family_.dbPath());
  SyncFolder(family_.folder().empty() ? "." : family_.folder());

  // Blocks and index were made over the old file, so they go before db_ and header_ are replaced;
  // the new DataBlocks is built after both moves.
  blocks_.reset();
  index_.reset();
  db_ = std::move(db);
  header_ = std::move(fresh);
  blocks_ = std::make_unique<DataBlocks>(db_, header_);
  blocks_->Load();
  // The new index was already written from the full chain, so the pending changes are taken and
  // dropped.
  blocks_->TakeIndexChanges();
  blocks_->SetJournal(journal_.get());
  fields_.clear();
  for (const FieldDescriptor& field : header_.fields) fields_.push_back(ToFieldDef(field, header_.codePage));
  index_ = std::move(index);
}

}  // namespace engine::paradox
