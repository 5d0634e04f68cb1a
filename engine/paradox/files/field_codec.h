// How Paradox stores each kind of field value inside a record.
//
// Numbers and dates use a "sortable" big-endian form, so that comparing the
// stored bytes orders the values: integers have their sign bit flipped,
// doubles have the sign bit set when positive and every bit inverted when
// negative. A value whose bytes are all zero is null (blank).
#pragma once

#include <QDate>
#include <QTime>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::paradox {

// Field type codes of the table header's field descriptors.
enum class StoredType : uint8_t {
  Alpha = 0x01,
  Date = 0x02,
  Short = 0x03,
  Long = 0x04,
  Currency = 0x05,
  Number = 0x06,
  Logical = 0x09,
  Memo = 0x0C,
  Binary = 0x0D,
  FormattedMemo = 0x0E,
  Ole = 0x0F,
  Graphic = 0x10,
  Time = 0x14,
  Timestamp = 0x15,
  AutoInc = 0x16,
  Bcd = 0x17,
  Bytes = 0x18,
};

bool IsKnownStoredType(uint8_t code);
bool IsBlobStoredType(StoredType type);  // Memo, Binary, FormattedMemo, Ole, Graphic
// Bytes a field takes in the record, from its descriptor's size byte;
// 0 when the descriptor cannot be valid (a BCD with more than 32 decimals,
// an Alpha of size 0, a blob shorter than its 10-byte tail...).
int StoredFieldLength(StoredType type, int descriptorSize);

bool IsAllZero(const uint8_t* bytes, size_t length);

// Integers of 1, 2 or 4 bytes (Logical, Short, Long/Date/Time/AutoInc).
int64_t DecodeSortableInt(const uint8_t* bytes, int length);
void EncodeSortableInt(int64_t value, uint8_t* bytes, int length);

// Number, Currency, Timestamp.
double DecodeSortableDouble(const uint8_t* bytes);
void EncodeSortableDouble(double value, uint8_t* bytes);

// Date fields count days with 0001-01-01 as day 1 (proleptic Gregorian).
QDate DateFromDayNumber(int64_t day);
int64_t DayNumberFromDate(const QDate& date);

// Timestamps are milliseconds since the day before 0001-01-01.
constexpr double kMillisecondsPerDay = 86400000.0;

// A BCD value of 17 bytes as a double; nullopt when null or unreadable.
std::optional<double> DecodeBcd(const uint8_t* bytes);

// Little-endian control words (headers, block headers, blob tails).
inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace engine::paradox
