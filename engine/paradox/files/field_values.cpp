/*
 * Converts single fields between program values and the bytes of a record, and field definitions
 * to and from header descriptors. Scalars pass straight through DecodeScalar and EncodeScalar. A
 * blob takes two steps: BlobBytesForValue prepares its bytes and WriteBlobField fills the part
 * kept in the record; on reading, ReadBlobTail says where the bytes are and BlobValue turns them
 * into a value. A blank field is all zero bytes in both directions, so the encoders keep real
 * values such as 0, false or midnight away from that pattern.
 */
#include "engine/paradox/files/field_values.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/paradox/files/code_page.h"
#include "engine/paradox/files/paradox_errors.h"

namespace engine::paradox {
namespace {

// The end of a blob field in the record: 4 bytes of pointer, 4 of length, then a 2-byte word.
constexpr int kBlobTail = 10;
// Counted in bytes after conversion to the table's code page.
constexpr int kMaxFieldName = 25;
// With the tail added this gives 250, which still fits the descriptor's size byte.
constexpr int kMaxLeader = 240;
constexpr int kDefaultLeader = 10;
constexpr int kGraphicPrefix = 8;

// Being noreturn, it lets callers end a chain of kind tests with it and leave no value unset or
// unreturned.
[[noreturn]] void Refuse(const std::string& table, const FieldDescriptor& field, const std::string& why) {
  ThrowGeneral(table, "champ " + field.name + " : " + why);
}

// A float passes only when it is whole: 3.0 gives 3, 3.5 is refused. The 9.2e18 bound stays just
// under 2^63, so the cast cannot overflow.
int64_t IntegerOf(const Value& value, const FieldDescriptor& field, const std::string& table) {
  if (value.kind() == Value::Kind::Integer) return value.integer();
  if (value.kind() == Value::Kind::Float) {
    const double d = value.floating();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
  }
  if (value.kind() == Value::Kind::Logical) return value.logical() ? 1 : 0;
  Refuse(table, field, "un nombre entier est attendu");
}

// The limits are symmetric: a 2-byte Short takes -32767 to 32767. Zero is stored as 80 00,
// distinct from blank.
void PutInteger(const FieldDescriptor& field, int64_t v, uint8_t* at, const std::string& table) {
  const int bits = 8 * field.length;
  const int64_t limit = (int64_t{1} << (bits - 1)) - 1;
  // The lowest value of the type is stored as all zeros, which reads as blank.
  if (v > limit || v < -limit) Refuse(table, field, "valeur " + std::to_string(v) + " hors limites");
  EncodeSortableInt(v, at, field.length);
}

// Rounding the days down, not toward zero, keeps the time of day from going negative before day 0.
// 90000000 ms gives day 1 and 3600000 ms, so 0001-01-01 01:00; -1 ms gives day -1 and 86399999 ms.
QDateTime TimestampFromMilliseconds(double ms) {
  const double days = std::floor(ms / kMillisecondsPerDay);
  const double inDay = ms - days * kMillisecondsPerDay;
  return QDateTime(DateFromDayNumber(static_cast<int64_t>(days)),
                   QTime::fromMSecsSinceStartOfDay(static_cast<int>(inDay)), Qt::UTC);
}

}  // namespace

// For blobs the size reported is the leader, the bytes held in the record, without the tail. Four
// stored types merge into Blob, and ToDescriptor turns Blob into Binary, so the exact stored type
// does not survive a round trip.
FieldDef ToFieldDef(const FieldDescriptor& field, int codePage) {
  FieldDef def;
  def.name = CodePageToAnsi(field.name, codePage);
  // clang-format off
  switch (field.type) {
    case StoredType::Alpha: def.type = FieldType::Alpha; def.size = field.size; break;
    case StoredType::Bytes: def.type = FieldType::Bytes; def.size = field.size; break;
    case StoredType::Date: def.type = FieldType::Date; break;
    case StoredType::Short: def.type = FieldType::Short; break;
    case StoredType::Long: def.type = FieldType::Long; break;
    case StoredType::AutoInc: def.type = FieldType::AutoInc; break;
    case StoredType::Currency: def.type = FieldType::Currency; break;
    case StoredType::Number: def.type = FieldType::Number; break;
    case StoredType::Logical: def.type = FieldType::Logical; break;
    case StoredType::Time: def.type = FieldType::Time; break;
    case StoredType::Timestamp: def.type = FieldType::Timestamp; break;
    case StoredType::Bcd: def.type = FieldType::Bcd; break;
    case StoredType::Memo: def.type = FieldType::Memo; def.size = field.length - kBlobTail; break;
    case StoredType::Binary:
    case StoredType::FormattedMemo:
    case StoredType::Ole:
    case StoredType::Graphic: def.type = FieldType::Blob; def.size = field.length - kBlobTail; break;
  }
  // clang-format on
  return def;
}

// Leaves field.offset unset, since it depends on the fields before this one; the caller must place
// the field before it is read or written.
FieldDescriptor ToDescriptor(const FieldDef& def, int fileVersionId, int codePage, const std::string& table) {
  FieldDescriptor field;
  field.name = AnsiToCodePage(def.name, codePage);
  if (field.name.empty() || field.name.size() > kMaxFieldName || field.name.find('\0') != std::string::npos)
    ThrowGeneral(table, "nom de champ invalide \"" + def.name + "\" (1 à 25 caractères)");
  // The oldest file version with the type: 3 (Paradox 3), 5 (Paradox 4:
  // blobs), 10 (Paradox 5: Long, AutoInc, Logical, Time, Timestamp, Bytes).
  int minVersion = 0;
  switch (def.type) {
    case FieldType::Alpha:
    case FieldType::Bytes:
      if (def.size < 1 || def.size > 255) ThrowGeneral(table, "taille invalide pour le champ " + def.name);
      field.type = def.type == FieldType::Alpha ? StoredType::Alpha : StoredType::Bytes;
      field.size = def.size;
      minVersion = def.type == FieldType::Alpha ? 0 : 10;
      break;
    case FieldType::Memo:
    case FieldType::Blob: {
      // Size 0 asks for the default: leader 10, so a descriptor size of 20.
      const int leader = def.size == 0 ? kDefaultLeader : def.size;
      if (leader < 1 || leader > kMaxLeader) ThrowGeneral(table, "taille invalide pour le champ " + def.name);
      field.type = def.type == FieldType::Memo ? StoredType::Memo : StoredType::Binary;
      field.size = leader + kBlobTail;
      minVersion = 5;
      break;
    }
    // clang-format off
    case FieldType::Short: field.type = StoredType::Short; field.size = 2; minVersion = 0; break;
    case FieldType::Number: field.type = StoredType::Number; field.size = 8; minVersion = 0; break;
    case FieldType::Currency: field.type = StoredType::Currency; field.size = 8; minVersion = 0; break;
    case FieldType::Date: field.type = StoredType::Date; field.size = 4; minVersion = 0; break;
    case FieldType::Long: field.type = StoredType::Long; field.size = 4; minVersion = 10; break;
    case FieldType::AutoInc: field.type = StoredType::AutoInc; field.size = 4; minVersion = 10; break;
    case FieldType::Logical: field.type = StoredType::Logical; field.size = 1; minVersion = 10; break;
    case FieldType::Time: field.type = StoredType::Time; field.size = 4; minVersion = 10; break;
    case FieldType::Timestamp: field.type = StoredType::Timestamp; field.size = 8; minVersion = 10; break;
    // clang-format on
    case FieldType::Bcd:
      ThrowUnsupported(table, "les champs BCD ne peuvent pas être créés");
  }
  // Types left at 0 pass for every version id from 0 up; a Long, which needs 10, is refused in a
  // table of version 5.
  if (fileVersionId < minVersion)
    ThrowUnsupported(table, std::string("le type du champ ") + def.name +
                                " n'existe pas dans cette version de table");
  // StoredFieldLength answers 0 for an impossible descriptor, which is not tested here: the sizes
  // have to be checked in the switch above.
  field.length = StoredFieldLength(field.type, field.size);
  return field;
}

// The blank test comes before the type switch, so an Alpha holding an empty text reads as null,
// not as "". With convertText false, Alpha bytes stay in the table's code page.
Value DecodeScalar(const FieldDescriptor& field, const uint8_t* record, int codePage, bool convertText) {
  const uint8_t* p = record + field.offset;
  if (IsAllZero(p, field.length)) return Value();
  switch (field.type) {
    case StoredType::Alpha: {
      const auto* text = reinterpret_cast<const char*>(p);
      // A text that fills the field has no terminating zero, so the search is bounded by the field
      // length.
      std::string stored(text, strnlen(text, field.length));
      if (convertText) ConvertCodePageToAnsi(stored, codePage);
      return Value::Text(std::move(stored));
    }
    case StoredType::Bytes:
      // The whole field is returned, padding included: 2 bytes written into a 4-byte field read
      // back as 4.
      return Value::Text(std::string(reinterpret_cast<const char*>(p), field.length));
    case StoredType::Short:
    case StoredType::Long:
    case StoredType::AutoInc:
      return Value::Integer(DecodeSortableInt(p, field.length));
    case StoredType::Logical:
      return Value::Logical(DecodeSortableInt(p, 1) != 0);
    case StoredType::Date:
      return Value::Date(DateFromDayNumber(DecodeSortableInt(p, 4)));
    case StoredType::Time:
      return Value::Time(QTime::fromMSecsSinceStartOfDay(static_cast<int>(DecodeSortableInt(p, 4))));
    case StoredType::Number:
    case StoredType::Currency:
      return Value::Float(DecodeSortableDouble(p));
    case StoredType::Timestamp: {
      const double ms = DecodeSortableDouble(p);
      // Rejects NaN and infinities, and bounds the value to about 1.16e10 days before it is cast
      // to an integer. Such a field reads as null instead of raising an error.
      if (!std::isfinite(ms) || std::fabs(ms) > 1e18) return Value();
      return Value::DateTime(TimestampFromMilliseconds(ms));
    }
    case StoredType::Bcd: {
      const auto decoded = DecodeBcd(p);
      return decoded ? Value::Float(*decoded) : Value();
    }
    default:
      return Value();  // blobs are read by the table
  }
}

// The field must already be zeroed in the record: a null returns without writing, and a short
// Alpha or Bytes value writes only its own bytes, so old contents would show through.
void EncodeScalar(const FieldDescriptor& field, const Value& value, uint8_t* record, int codePage,
                  const std::string& table) {
  if (value.IsNull()) return;
  uint8_t* p = record + field.offset;
  switch (field.type) {
    case StoredType::Alpha: {
      std::string text;
      if (value.kind() == Value::Kind::Text)
        text = value.text();
      else if (value.kind() == Value::Kind::Integer)
        text = std::to_string(value.integer());
      else
        Refuse(table, field, "un texte est attendu");
      // Measured before conversion, so a text too long by itself is refused; only growth caused by
      // the conversion is cut.
      if (text.size() > static_cast<size_t>(field.length))
        Refuse(table, field, "texte de " + std::to_string(text.size()) + " caractères pour " +
                                 std::to_string(field.length) + " au plus");
      // A nearest form longer than its character is cut at the field's size.
      int64_t replaced = 0;
      text = AnsiToStoredText(text, codePage, static_cast<size_t>(field.length), replaced);
      CountNearestForms(table, replaced);
      std::memcpy(p, text.data(), text.size());
      return;
    }
    case StoredType::Bytes: {
      if (value.kind() != Value::Kind::Text) Refuse(table, field, "des octets sont attendus");
      if (value.text().size() > static_cast<size_t>(field.length)) Refuse(table, field, "valeur trop longue");
      std::memcpy(p, value.text().data(), value.text().size());
      return;
    }
    case StoredType::Short:
    case StoredType::Long:
    case StoredType::AutoInc:
      PutInteger(field, IntegerOf(value, field, table), p, table);
      return;
    case StoredType::Logical:
      // Tested here because IntegerOf would also let a whole float through.
      if (value.kind() != Value::Kind::Logical && value.kind() != Value::Kind::Integer)
        Refuse(table, field, "une valeur logique est attendue");
      // The sortable forms of 1 and 0. False is 80, not 00, which would read as blank; any
      // non-zero integer counts as true.
      p[0] = IntegerOf(value, field, table) != 0 ? 0x81 : 0x80;
      return;
    case StoredType::Date: {
      QDate date;
      if (value.kind() == Value::Kind::Date) date = value.date();
      else if (value.kind() == Value::Kind::DateTime) date = value.dateTime().date();
      else Refuse(table, field, "une date est attendue");
      PutInteger(field, DayNumberFromDate(date), p, table);
      return;
    }
    case StoredType::Time: {
      QTime time;
      if (value.kind() == Value::Kind::Time) time = value.time();
      else if (value.kind() == Value::Kind::DateTime) time = value.dateTime().time();
      else Refuse(table, field, "une heure est attendue");
      // No range check is needed: a day has at most 86399999 ms, well within 4 bytes, and midnight
      // is stored as 80 00 00 00.
      EncodeSortableInt(time.msecsSinceStartOfDay(), p, 4);
      return;
    }
    case StoredType::Timestamp: {
      QDate date;
      QTime time(0, 0);
      if (value.kind() == Value::Kind::DateTime) {
        // Date and time are taken as the value shows them, with no time zone conversion;
        // DecodeScalar hands them back labelled UTC.
        date = value.dateTime().date();
        time = value.dateTime().time();
      } else if (value.kind() == Value::Kind::Date) {
        date = value.date();
      } else {
        Refuse(table, field, "une date et heure est attendue");
      }
      // Inverse of TimestampFromMilliseconds: 0001-01-01 01:00 is 1 * 86400000 + 3600000 =
      // 90000000. A plain date counts as midnight.
      EncodeSortableDouble(static_cast<double>(DayNumberFromDate(date)) * kMillisecondsPerDay +
                               time.msecsSinceStartOfDay(),
                           p);
      return;
    }
    case StoredType::Number:
    case StoredType::Currency: {
      double d;
      if (value.kind() == Value::Kind::Float) d = value.floating();
      else if (value.kind() == Value::Kind::Integer) d = static_cast<double>(value.integer());
      else Refuse(table, field, "un nombre est attendu");
      if (!std::isfinite(d)) Refuse(table, field, "nombre invalide");
      EncodeSortableDouble(d, p);
      return;
    }
    default:
      // Blobs end here too; they are written through WriteBlobField.
      ThrowUnsupported(table, "le champ " + field.name + " ne peut pas être modifié");
  }
}

// In a 20-byte field the leader is bytes 0 to 9, the pointer is at 10 and the length at 14. The
// word at 18 is not returned.
StoredBlob ReadBlobTail(const FieldDescriptor& field, const uint8_t* record) {
  StoredBlob blob;
  blob.leader = field.length - kBlobTail;
  const uint8_t* tail = record + field.offset + blob.leader;
  blob.pointer = ReadLe32(tail);
  blob.length = ReadLe32(tail + 4);
  return blob;
}

// The leader always receives the start of the value, even when the rest is elsewhere. With a
// leader of 10, a 7-byte value gets pointer 0, length 7 and word 0; a 25-byte one keeps its first
// 10 bytes, the given pointer, length 25 and word 1. Exactly 10 bytes still fit in the record, and
// the pointer is then ignored.
void WriteBlobField(const FieldDescriptor& field, const std::string& value, uint32_t pointer, uint8_t* record) {
  uint8_t* p = record + field.offset;
  const int leader = field.length - kBlobTail;
  // Clears the old value first, so an empty one leaves the field blank.
  std::memset(p, 0, field.length);
  if (value.empty()) return;
  std::memcpy(p, value.data(), std::min<size_t>(value.size(), leader));
  const bool inRecord = value.size() <= static_cast<size_t>(leader);
  WriteLe32(p + leader, inRecord ? 0 : pointer);
  WriteLe32(p + leader + 4, static_cast<uint32_t>(value.size()));
  WriteLe16(p + leader + 8, inRecord ? 0 : 1);
}

// Null and empty text both give no bytes, so both end up blank. Only Memo text is converted,
// without a length cap unlike Alpha; other blobs pass unchanged.
std::string BlobBytesForValue(const FieldDescriptor& field, const Value& value, int codePage,
                              const std::string& table) {
  if (value.IsNull()) return {};
  if (value.kind() != Value::Kind::Text) Refuse(table, field, "un texte est attendu");
  if (field.type != StoredType::Memo) return value.text();
  int64_t replaced = 0;
  std::string stored = AnsiToStoredText(value.text(), codePage, std::string::npos, replaced);
  CountNearestForms(table, replaced);
  return stored;
}

// A Graphic loses its first 8 bytes, unless it is shorter than that. Empty bytes still give a text
// value, so the caller decides whether the field is null.
Value BlobValue(const FieldDescriptor& field, std::string stored, int codePage, bool convertText) {
  if (field.type == StoredType::Graphic && stored.size() >= kGraphicPrefix) stored.erase(0, kGraphicPrefix);
  if (field.type == StoredType::Memo && convertText) ConvertCodePageToAnsi(stored, codePage);
  return Value::Text(std::move(stored));
}

// True for Memo and Binary although EncodeScalar refuses them, since they have their own path. A
// Graphic could not be written back as read: BlobBytesForValue does not restore the prefix that
// BlobValue drops. A type added to StoredType counts as writable unless listed here.
bool IsWritableType(StoredType type) {
  switch (type) {
    case StoredType::Bcd:
    case StoredType::FormattedMemo:
    case StoredType::Ole:
    case StoredType::Graphic:
      return false;
    default:
      return true;
  }
}

}  // namespace engine::paradox
