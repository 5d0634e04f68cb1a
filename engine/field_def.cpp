/*
 * Sorts field types into families and gives them printable names.
 */
#include "engine/field_def.h"

namespace engine {

// Memo is in this family and in IsBlobType as well, so code that tests both must choose which test
// comes first.
bool IsTextType(FieldType type) { return type == FieldType::Alpha || type == FieldType::Memo; }

bool IsIntegerType(FieldType type) {
  return type == FieldType::Short || type == FieldType::Long || type == FieldType::AutoInc;
}

bool IsFloatType(FieldType type) {
  return type == FieldType::Number || type == FieldType::Currency || type == FieldType::Bcd;
}

bool IsBlobType(FieldType type) { return type == FieldType::Memo || type == FieldType::Blob; }

const char* FieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::Alpha: return "Alpha";
    case FieldType::Memo: return "Memo";
    case FieldType::Short: return "Short";
    case FieldType::Long: return "Long";
    case FieldType::AutoInc: return "AutoInc";
    case FieldType::Number: return "Number";
    case FieldType::Currency: return "Currency";
    case FieldType::Logical: return "Logical";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::Timestamp: return "Timestamp";
    case FieldType::Blob: return "Blob";
    case FieldType::Bytes: return "Bytes";
    case FieldType::Bcd: return "Bcd";
  }
  // The switch names each enumerator and has no default, so only a number cast to FieldType from
  // outside the enumeration gets here.
  return "?";
}

}  // namespace engine
