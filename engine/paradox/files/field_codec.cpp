/*
 * Converts single field values between their stored bytes and C++ numbers or dates, and decides
 * which field type codes and sizes are acceptable. The functions share no state and read or write
 * the caller's bytes without checking bounds. The sortable decoders do not recognise a blank, so
 * the caller tests the bytes with IsAllZero first; DecodeBcd makes that test itself.
 */
#include "engine/paradox/files/field_codec.h"

#include <cstring>

namespace engine::paradox {
namespace {
// Julian day of 0000-12-31, the day before day 1.
constexpr int64_t kJulianDayOfDayZero = 1721425;
}  // namespace

bool IsKnownStoredType(uint8_t code) {
  // StoredType has a fixed underlying type, so any byte may be cast to it; a code with no case
  // falls out of the switch to false.
  switch (static_cast<StoredType>(code)) {
    case StoredType::Alpha:
    case StoredType::Date:
    case StoredType::Short:
    case StoredType::Long:
    case StoredType::Currency:
    case StoredType::Number:
    case StoredType::Logical:
    case StoredType::Memo:
    case StoredType::Binary:
    case StoredType::FormattedMemo:
    case StoredType::Ole:
    case StoredType::Graphic:
    case StoredType::Time:
    case StoredType::Timestamp:
    case StoredType::AutoInc:
    case StoredType::Bcd:
    case StoredType::Bytes:
      return true;
  }
  return false;
}

bool IsBlobStoredType(StoredType type) {
  return type == StoredType::Memo || type == StoredType::Binary ||
         type == StoredType::FormattedMemo || type == StoredType::Ole ||
         type == StoredType::Graphic;
}

int StoredFieldLength(StoredType type, int descriptorSize) {
  switch (type) {
    case StoredType::Alpha:
    case StoredType::Bytes:
      return descriptorSize >= 1 ? descriptorSize : 0;
    case StoredType::Logical:
      return descriptorSize == 1 ? 1 : 0;
    case StoredType::Short:
      return descriptorSize == 2 ? 2 : 0;
    case StoredType::Date:
    case StoredType::Long:
    case StoredType::Time:
    case StoredType::AutoInc:
      return descriptorSize == 4 ? 4 : 0;
    case StoredType::Currency:
    case StoredType::Number:
    case StoredType::Timestamp:
      return descriptorSize == 8 ? 8 : 0;
    case StoredType::Bcd:
      // For Bcd the size byte gives the number of decimals, not a length: the value takes 17 bytes
      // whatever it says.
      return descriptorSize <= 32 ? 17 : 0;
    case StoredType::Memo:
    case StoredType::Binary:
    case StoredType::FormattedMemo:
    case StoredType::Ole:
    case StoredType::Graphic:
      return descriptorSize >= 10 ? descriptorSize : 0;
  }
  return 0;
}

bool IsAllZero(const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

int64_t DecodeSortableInt(const uint8_t* bytes, int length) {
  uint64_t raw = 0;
  for (int i = 0; i < length; ++i) raw = (raw << 8) | bytes[i];
  // The bias is half the range: the two bytes 80 01 give 32769 - 32768 = 1, and 7F FF gives -1.
  const uint64_t bias = uint64_t{1} << (8 * length - 1);
  return static_cast<int64_t>(raw) - static_cast<int64_t>(bias);
}

void EncodeSortableInt(int64_t value, uint8_t* bytes, int length) {
  const uint64_t bias = uint64_t{1} << (8 * length - 1);
  // Unsigned addition wraps, so -1 in two bytes becomes 7F FF. Bits above `length` bytes are
  // dropped silently, so the range must be checked before the call.
  uint64_t raw = static_cast<uint64_t>(value) + bias;
  for (int i = length - 1; i >= 0; --i) {
    bytes[i] = static_cast<uint8_t>(raw);
    raw >>= 8;
  }
}

double DecodeSortableDouble(const uint8_t* bytes) {
  uint8_t b[8];
  std::memcpy(b, bytes, 8);
  if (b[0] & 0x80) {
    b[0] &= 0x7F;
  } else {
    // A clear top bit marks a negative number: 40 0F FF FF FF FF FF FF inverts to BF F0 and six
    // zero bytes, which is -1.0. Blank bytes would come out as a NaN.
    for (uint8_t& x : b) x = static_cast<uint8_t>(~x);
  }
  uint64_t bits = 0;
  for (uint8_t x : b) bits = (bits << 8) | x;
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

void EncodeSortableDouble(double value, uint8_t* bytes) {
  if (value == 0.0) value = 0.0;  // -0.0 stores as +0.0, not as blank's neighbour
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  for (int i = 7; i >= 0; --i) {
    bytes[i] = static_cast<uint8_t>(bits);
    bits >>= 8;
  }
  if (bytes[0] & 0x80) {
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
  } else {
    bytes[0] |= 0x80;
  }
}

// Day 1 gives Julian day 1721426, which is 0001-01-01.
QDate DateFromDayNumber(int64_t day) { return QDate::fromJulianDay(day + kJulianDayOfDayZero); }

int64_t DayNumberFromDate(const QDate& date) { return date.toJulianDay() - kJulianDayOfDayZero; }

std::optional<double> DecodeBcd(const uint8_t* bytes) {
  if (IsAllZero(bytes, 17)) return std::nullopt;
  const bool positive = (bytes[0] & 0x80) != 0;
  const int decimals = bytes[0] & 0x3F;
  if (decimals > 32) return std::nullopt;
  double value = 0;
  for (int i = 0; i < 32; ++i) {
    // Digits are packed two to a byte, high nibble first. A negative value stores each one as its
    // complement to 15, so a stored 12 reads as 3.
    uint8_t nibble = (bytes[1 + i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0F;
    if (!positive) nibble = static_cast<uint8_t>(15 - nibble);
    if (nibble > 9) nibble = 0;  // filler nibbles after the significant digits
    value = value * 10 + nibble;
  }
  // The digits were gathered as one whole number: 1234 with 2 decimals becomes 12.34. Values with
  // more digits than a double can hold are rounded.
  for (int i = 0; i < decimals; ++i) value /= 10;
  return positive ? value : -value;
}

}  // namespace engine::paradox
