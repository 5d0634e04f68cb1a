// What a table's fields are: name, type, size. Shared by every driver.
#pragma once

#include <string>
#include <vector>

namespace engine {

enum class FieldType {
  Alpha,      // text of at most `size` bytes
  Memo,       // text of any length
  Short,      // 16-bit integer
  Long,       // 32-bit integer
  AutoInc,    // 32-bit integer numbered by the table
  Number,     // double
  Currency,   // double, money
  Logical,
  Date,
  Time,
  Timestamp,  // date and time
  Blob,       // bytes of any length (binary, graphic, OLE, formatted memo)
  Bytes,      // bytes of fixed `size`
  Bcd,        // fixed-point decimal; read only
};

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Alpha;
  int size = 0;  // Alpha and Bytes: bytes; Memo and Blob: bytes kept in the row (Paradox); others: 0
};

// A table to create: its fields in order; the first `keyFieldCount` fields
// form the primary key (0: no primary key).
struct TableSchema {
  std::string name;
  std::vector<FieldDef> fields;
  int keyFieldCount = 0;
  // Secondary indexes that the base keeps for searches, each a list of field
  // names, such as {"PATIENTS_ID", "DATE_CONSULTATION"}. A driver may build
  // them as real indexes (SQL) or keep them in memory (Paradox).
  std::vector<std::vector<std::string>> searchIndexes;
};

bool IsTextType(FieldType type);     // Alpha, Memo
bool IsIntegerType(FieldType type);  // Short, Long, AutoInc
bool IsFloatType(FieldType type);    // Number, Currency, Bcd
bool IsBlobType(FieldType type);     // Memo, Blob
const char* FieldTypeName(FieldType type);

}  // namespace engine
