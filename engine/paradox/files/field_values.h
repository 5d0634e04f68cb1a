// Conversions between the engine's values and the bytes of a record.
//
// Text is converted between the program's Windows-1252 and the table's code
// page here, at the edge of the file. Blob fields (memos included) are only
// half done here: the record holds a leader and a pointer into the .MB,
// which the table fills in (see StoredBlob).
#pragma once

#include <cstdint>
#include <string>

#include "engine/field_def.h"
#include "engine/paradox/files/table_header.h"
#include "engine/value.h"

namespace engine::paradox {

// The engine's view of a stored field.
FieldDef ToFieldDef(const FieldDescriptor& field, int codePage);
// The stored form of a field to create. Raises EngineError when the type
// cannot be stored in a table of this file version, or the size is out of
// range. The name is converted to the code page.
FieldDescriptor ToDescriptor(const FieldDef& field, int fileVersionId, int codePage, const std::string& table);

// Reads a non-blob field. `convertText`: Alpha text to Windows-1252 (true)
// or as stored (false).
Value DecodeScalar(const FieldDescriptor& field, const uint8_t* record, int codePage, bool convertText);

// Writes a non-blob field into `record` (whose field bytes are zero).
// Raises EngineError for a value the field cannot hold: wrong kind, text
// too long, number out of range, the one value of each integer type that
// reads back as blank (-32768, -2147483648).
void EncodeScalar(const FieldDescriptor& field, const Value& value, uint8_t* record, int codePage,
                  const std::string& table);

// The blob part of a record: leader, then pointer, length and modification
// number (little-endian).
struct StoredBlob {
  int leader = 0;
  uint32_t pointer = 0;
  uint32_t length = 0;
  bool InRecordOnly() const { return length <= static_cast<uint32_t>(leader); }
};
StoredBlob ReadBlobTail(const FieldDescriptor& field, const uint8_t* record);
// Fills a blob field: leader copy of the value, pointer (0 when the value
// fits the leader), length, modification number.
void WriteBlobField(const FieldDescriptor& field, const std::string& value, uint32_t pointer, uint8_t* record);
// The bytes a blob field stores for a value: a memo's text in the code
// page, other blobs as given. Raises EngineError for a value that is not text.
std::string BlobBytesForValue(const FieldDescriptor& field, const Value& value, int codePage,
                              const std::string& table);
// The value of a blob field from its stored bytes (a graphic loses its
// 8-byte prefix; a memo is converted when `convertText`).
Value BlobValue(const FieldDescriptor& field, std::string stored, int codePage, bool convertText);

// Whether the engine can write values of this stored type.
bool IsWritableType(StoredType type);

}  // namespace engine::paradox
