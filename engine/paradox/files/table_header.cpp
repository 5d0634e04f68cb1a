/*
 * Turns the header bytes of a table file into a TableHeader and a HeaderLayout into fresh header
 * bytes. ParseTableHeader checks each size before it reads what depends on it and keeps a copy of
 * the header in raw; BuildTableHeader computes the same positions in the other direction, then
 * fills raw. Both take record offsets from AssignFieldLayout and the start of the names from
 * FieldNamesStart, so a change to either helper moves reading and writing together. The counters
 * live twice, as members and inside raw, and agree again once StoreCounters has run.
 */
#include "engine/paradox/files/table_header.h"

#include <ctime>

#include "engine/paradox/files/paradox_errors.h"

namespace engine::paradox {
namespace {

namespace off = header_offset;

constexpr uint32_t kVersion4Marker = 0xFF00FF00;  // at 0x25 when the checksum moved to 0x5C
constexpr int kHeaderGranule = 0x800;

// The length includes the closing NUL, so a stored name has at most 260 or 78 bytes.
int TableNameLength(int fileVersionId) { return fileVersionId >= 12 ? 261 : 79; }
int DescriptorStart(int fileVersionId) { return fileVersionId >= 5 ? off::kFixedEnd : off::kExtension; }
bool IsKnownVersion(int id) { return id >= 3 && id <= 12; }

// Offset of the first field name: descriptors, table-name pointer, one
// pointer per field, table name.
int FieldNamesStart(int fileVersionId, int fieldCount) {
  // The 6 bytes per field are a 2-byte descriptor and a 4-byte pointer. Version 12 with 2 fields:
  // 120 + 12 + 4 + 261 = 397.
  return DescriptorStart(fileVersionId) + 6 * fieldCount + 4 + TableNameLength(fileVersionId);
}

// Reads a NUL-terminated string at `pos`, never past `end`; false when it
// does not end before `end`.
bool ReadCString(const std::vector<uint8_t>& bytes, int& pos, int end, std::string& out) {
  const int start = pos;
  while (pos < end && bytes[pos] != 0) ++pos;
  if (pos >= end) return false;
  out.assign(reinterpret_cast<const char*>(bytes.data()) + start, pos - start);
  // Steps over the NUL so that the next call starts on the next string. On failure `out` is
  // untouched and `pos` is not usable for further reading.
  ++pos;
  return true;
}

// Packs the fields one after the other without padding: lengths 10, 4 and 8 give offsets 0, 10 and
// 14, and a record of 22 bytes. Both callers take the end of the last field as the record size.
void AssignFieldLayout(std::vector<FieldDescriptor>& fields, const std::string& file) {
  int offset = 0;
  for (FieldDescriptor& field : fields) {
    field.length = StoredFieldLength(field.type, field.size);
    if (field.length == 0) ThrowCorrupt(file, "taille de champ invalide");
    field.offset = offset;
    offset += field.length;
  }
}

}  // namespace

// The key fields are the first ones of the record, so their summed lengths are also the key's
// extent from offset 0. Without a key the result is 0.
int TableHeader::KeyBytes() const {
  int bytes = 0;
  for (int i = 0; i < keyFields; ++i) bytes += fields[i].length;
  return bytes;
}

int TableHeader::CounterBytes() const { return HasExtension() ? off::kFixedEnd : off::kExtension; }

// Needs raw to be filled already. Changing a counter member does not reach the bytes until this
// runs, so call it before writing raw to a file.
void TableHeader::StoreCounters() {
  WriteLe32(&raw[off::kNumRecords], numRecords);
  WriteLe16(&raw[off::kUsedBlocks], usedBlocks);
  WriteLe16(&raw[off::kTotalBlocks], totalBlocks);
  WriteLe16(&raw[off::kFirstBlock], firstBlock);
  WriteLe16(&raw[off::kLastBlock], lastBlock);
  WriteLe16(&raw[off::kMaxBlocks], totalBlocks);
  WriteLe32(&raw[off::kAutoIncrement], autoIncrement);
  WriteLe16(&raw[off::kFirstFreeBlock], firstFreeBlock);
}

void TableHeader::StoreUpdateTime(uint32_t unixSeconds) {
  // Without the extension, the descriptors start at 0x58 and this offset would fall among them.
  if (HasExtension()) WriteLe32(&raw[off::kUpdateTime], unixSeconds);
}

// The result is unchecked, anything from 0 to 65535; LoadHeaderAndChain compares it with the file
// size before allocating.
int HeaderSizeFromPrefix(const uint8_t* firstFourBytes) { return ReadLe16(firstFourBytes + 2); }

TableHeader ParseTableHeader(const std::vector<uint8_t>& bytes, const std::string& file) {
  // This one check covers the reads below 0x58 that follow; offsets from 0x58 on are read after
  // the extension has been checked too.
  if (bytes.size() < static_cast<size_t>(off::kExtension)) ThrowCorrupt(file, "en-tête incomplet");
  const uint8_t* b = bytes.data();
  TableHeader h;
  h.recordSize = ReadLe16(b + off::kRecordSize);
  h.headerSize = ReadLe16(b + off::kHeaderSize);
  // Keeps headerSize within `bytes`, so later reads bounded by `end` stay inside the vector.
  if (h.headerSize < off::kExtension || static_cast<size_t>(h.headerSize) > bytes.size())
    ThrowCorrupt(file, "taille d'en-tête invalide");
  const uint8_t type = b[off::kFileType];
  if (type != static_cast<uint8_t>(DbFileType::Keyed) && type != static_cast<uint8_t>(DbFileType::Unkeyed))
    ThrowCorrupt(file, "ce n'est pas un fichier de données de table");
  h.fileType = static_cast<DbFileType>(type);
  h.blockSizeKiB = b[off::kBlockSizeKiB];
  if (h.blockSizeKiB < 1 || h.blockSizeKiB > 32) ThrowCorrupt(file, "taille de bloc invalide");
  h.fileVersionId = b[off::kFileVersion];
  if (!IsKnownVersion(h.fileVersionId)) ThrowCorrupt(file, "version de fichier inconnue");
  if (h.HasExtension() && h.headerSize < off::kFixedEnd) ThrowCorrupt(file, "en-tête incomplet");

  h.numRecords = ReadLe32(b + off::kNumRecords);
  h.usedBlocks = ReadLe16(b + off::kUsedBlocks);
  h.totalBlocks = ReadLe16(b + off::kTotalBlocks);
  h.firstBlock = ReadLe16(b + off::kFirstBlock);
  h.lastBlock = ReadLe16(b + off::kLastBlock);
  h.firstFreeBlock = ReadLe16(b + off::kFirstFreeBlock);
  h.autoIncrement = ReadLe32(b + off::kAutoIncrement);
  h.sortOrder = b[off::kSortOrder];

  // From version 5 on, the marker sends the test to the second checksum. With any other value
  // there, or in an older version, a nonzero first checksum means encrypted.
  const uint32_t check1 = ReadLe32(b + off::kEncryption1);
  if (h.HasExtension() && check1 == kVersion4Marker)
    h.encrypted = ReadLe32(b + off::kEncryption2) != 0;
  else
    h.encrypted = check1 != 0;
  h.codePage = h.HasExtension() ? ReadLe16(b + off::kCodePage) : 437;

  const int fieldCount = ReadLe16(b + off::kNumFields);
  if (fieldCount < 1 || fieldCount > 255) ThrowCorrupt(file, "nombre de champs invalide");
  // The stored key count of an unkeyed table is ignored, which keeps KeyBytes at 0 for it.
  h.keyFields = h.fileType == DbFileType::Keyed ? ReadLe16(b + off::kKeyFields) : 0;
  if (h.fileType == DbFileType::Keyed && (h.keyFields < 1 || h.keyFields > fieldCount))
    ThrowCorrupt(file, "clé primaire invalide");

  const int end = h.headerSize;
  int pos = DescriptorStart(h.fileVersionId);
  if (pos + 2 * fieldCount > end) ThrowCorrupt(file, "en-tête incomplet");
  h.fields.resize(fieldCount);
  for (FieldDescriptor& field : h.fields) {
    if (!IsKnownStoredType(b[pos])) ThrowCorrupt(file, "type de champ inconnu");
    field.type = static_cast<StoredType>(b[pos]);
    field.size = b[pos + 1];
    pos += 2;
  }
  AssignFieldLayout(h.fields, file);
  const FieldDescriptor& last = h.fields.back();
  if (last.offset + last.length != h.recordSize) ThrowCorrupt(file, "taille d'enregistrement incohérente");
  // A block starts with 6 bytes of its own, so 4 KiB leave 4090 for records. Passing this check
  // guarantees RecordsPerBlock is at least 1.
  if (h.recordSize > h.BlockSize() - 6) ThrowCorrupt(file, "enregistrement plus grand qu'un bloc");

  // This position may lie past `end` in a short header; ReadCString then returns false and the
  // header is refused.
  pos = FieldNamesStart(h.fileVersionId, fieldCount);
  for (FieldDescriptor& field : h.fields)
    if (!ReadCString(bytes, pos, end, field.name)) ThrowCorrupt(file, "noms de champs illisibles");
  if (h.HasExtension() && !h.encrypted) {
    pos += 2 * fieldCount;  // field numbers
    // A sort order name that is absent or unterminated is tolerated and left empty, unlike a field
    // name.
    if (pos < end && !ReadCString(bytes, pos, end, h.sortOrderName)) h.sortOrderName.clear();
  }
  h.raw.assign(bytes.begin(), bytes.begin() + h.headerSize);
  return h;
}

TableHeader BuildTableHeader(const HeaderLayout& layout, const std::string& file) {
  TableHeader h;
  h.fileVersionId = layout.fileVersionId;
  h.fileType = layout.keyFields > 0 ? DbFileType::Keyed : DbFileType::Unkeyed;
  h.blockSizeKiB = layout.blockSizeKiB;
  h.keyFields = layout.keyFields;
  h.sortOrder = layout.sortOrder;
  h.sortOrderName = layout.sortOrderName;
  h.codePage = h.HasExtension() ? layout.codePage : 437;
  h.fields = layout.fields;
  // Must precede the layout step's use of back(), which needs at least one field.
  if (h.fields.empty() || h.fields.size() > 255) ThrowGeneral(file, "nombre de champs invalide");
  AssignFieldLayout(h.fields, file);
  h.recordSize = h.fields.back().offset + h.fields.back().length;
  if (h.recordSize > h.BlockSize() - 6)
    ThrowGeneral(file, "l'enregistrement (" + std::to_string(h.recordSize) +
                           " octets) ne tient pas dans un bloc de " + std::to_string(h.BlockSize()) +
                           " octets");

  const int n = static_cast<int>(h.fields.size());
  const bool ext = h.HasExtension();
  int namesBytes = 0;
  for (const FieldDescriptor& f : h.fields) namesBytes += static_cast<int>(f.name.size()) + 1;
  const int namesStart = FieldNamesStart(h.fileVersionId, n);
  const int fieldNumbersStart = namesStart + namesBytes;
  // Fields "ID" and "Name" in version 12 with "ascii": names start at 397 and take 3 + 5 bytes,
  // field numbers start at 405, and the real size is 405 + 4 + 6 = 415, rounded up to a header of
  // 2048.
  const int realSize = fieldNumbersStart + (ext ? 2 * n + static_cast<int>(h.sortOrderName.size()) + 1 : 0);
  h.headerSize = (realSize + kHeaderGranule - 1) / kHeaderGranule * kHeaderGranule;
  // 0xF800 is the largest multiple of 0x800 that fits the 16-bit size field.
  if (h.headerSize > 0xF800) ThrowGeneral(file, "en-tête de table trop grand");

  // The zero fill supplies the NUL after each string, the pointers, and the zero checksum that
  // marks the table as not encrypted.
  h.raw.assign(h.headerSize, 0);
  uint8_t* b = h.raw.data();
  WriteLe16(b + off::kRecordSize, static_cast<uint16_t>(h.recordSize));
  WriteLe16(b + off::kHeaderSize, static_cast<uint16_t>(h.headerSize));
  b[off::kFileType] = static_cast<uint8_t>(h.fileType);
  b[off::kBlockSizeKiB] = static_cast<uint8_t>(h.blockSizeKiB);
  b[off::kFamilySeq] = 3;
  WriteLe16(b + off::kNumFields, static_cast<uint16_t>(n));
  WriteLe16(b + off::kKeyFields, static_cast<uint16_t>(h.keyFields));
  if (ext) WriteLe32(b + off::kEncryption1, kVersion4Marker);
  b[off::kSortOrder] = static_cast<uint8_t>(h.sortOrder);
  b[off::kChangeCount1] = 2;
  b[off::kChangeCount2] = 1;
  b[off::kFileVersion] = static_cast<uint8_t>(h.fileVersionId);
  b[0x3E] = 0x1F;
  b[0x3F] = 0x0F;
  if (ext) {
    WriteLe16(b + off::kRealHeaderSize, static_cast<uint16_t>(realSize));
    b[0x56] = 0x20;
    WriteLe16(b + 0x58, static_cast<uint16_t>(0x0100 | h.fileVersionId));
    WriteLe16(b + 0x5A, static_cast<uint16_t>(0x0100 | h.fileVersionId));
    WriteLe32(b + off::kUpdateTime, static_cast<uint32_t>(std::time(nullptr)));
    WriteLe16(b + 0x64, static_cast<uint16_t>(n + 1));
    // Counted from 0x58, not from the start of the file: field numbers at 405 are stored as 317.
    // The word at 0x6E points the same way to the sort order name behind them.
    WriteLe16(b + 0x66, static_cast<uint16_t>(fieldNumbersStart - off::kExtension));
    WriteLe16(b + off::kCodePage, static_cast<uint16_t>(h.codePage));
    b[0x6C] = 1;
    b[0x6D] = 1;
    WriteLe16(b + 0x6E, static_cast<uint16_t>(fieldNumbersStart - off::kExtension + 2 * n));
  }
  int pos = DescriptorStart(h.fileVersionId);
  for (const FieldDescriptor& f : h.fields) {
    b[pos++] = static_cast<uint8_t>(f.type);
    b[pos++] = static_cast<uint8_t>(f.size);
  }
  pos += 4 + 4 * n;  // runtime pointers, left zero
  // Cut to leave room for the NUL within the fixed-length name area.
  const std::string tableName = layout.tableFileName.substr(0, TableNameLength(h.fileVersionId) - 1);
  std::copy(tableName.begin(), tableName.end(), b + pos);
  // Jumps to the computed start, since the name area keeps its full length however short the table
  // name is.
  pos = namesStart;
  for (const FieldDescriptor& f : h.fields) {
    std::copy(f.name.begin(), f.name.end(), b + pos);
    pos += static_cast<int>(f.name.size()) + 1;
  }
  if (ext) {
    for (int i = 1; i <= n; ++i, pos += 2) WriteLe16(b + pos, static_cast<uint16_t>(i));
    std::copy(h.sortOrderName.begin(), h.sortOrderName.end(), b + pos);
  }
  // The counters are still zero here, which describes a table without blocks.
  h.StoreCounters();
  return h;
}

}  // namespace engine::paradox
