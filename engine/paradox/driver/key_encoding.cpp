/*
 * Writes each value as a one-byte tag followed by its bytes, and reads such a string back by
 * walking it tag by tag. AppendEncodedValue and DecodeKeyInto are the two halves of one layout: a
 * tag or width changed in one must change in the other. No separators are needed, since a tag
 * fixes the length of what follows and text carries its own length. Numbers are copied in the
 * machine's byte order, so the strings serve for equality and do not sort like the values.
 */
#include "engine/paradox/driver/key_encoding.h"

#include <cstdint>
#include <cstring>

namespace engine::paradox {

namespace {

enum Tag : char {
  kNull = 'N',
  kInteger32 = 'i',  // an integer that fits 32 bits, always so encoded
  kInteger = 'I',
  kFloat = 'F',
  kLogical = 'L',
  kDate32 = 'd',  // a Julian day that fits 32 bits, always so encoded
  kDate = 'D',
  kTime = 'T',
  kDateTime = 'S',
  kText = 'X',
};

template <typename T>
void AppendRaw(std::string& out, T v) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  out.append(bytes, sizeof(T));
}

template <typename T>
T ReadRaw(const std::string& in, size_t& pos) {
  T v{};
  // Copied rather than cast, since the bytes at `pos` need not be aligned for T. At least
  // sizeof(T) bytes must remain there.
  std::memcpy(&v, in.data() + pos, sizeof(T));
  pos += sizeof(T);
  return v;
}

bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

void AppendEncodedValue(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: out += kNull; break;
    case Value::Kind::Integer:
      // The narrow form is used whenever it fits, because a number with two encodings would make
      // equal keys differ. 5 takes 1 + 4 = 5 bytes, 3000000000 takes 1 + 8 = 9.
      if (FitsInt32(value.integer())) {
        out += kInteger32;
        AppendRaw<int32_t>(out, static_cast<int32_t>(value.integer()));
      } else {
        out += kInteger;
        AppendRaw<int64_t>(out, value.integer());
      }
      break;
    case Value::Kind::Float:
      out += kFloat;
      AppendRaw<double>(out, value.floating() + 0.0);  // -0.0 and 0.0 are one value
      break;
    case Value::Kind::Logical:
      out += kLogical;
      out += value.logical() ? '\1' : '\0';
      break;
    case Value::Kind::Date:
      if (FitsInt32(value.date().toJulianDay())) {
        out += kDate32;
        AppendRaw<int32_t>(out, static_cast<int32_t>(value.date().toJulianDay()));
      } else {
        out += kDate;
        AppendRaw<int64_t>(out, value.date().toJulianDay());
      }
      break;
    case Value::Kind::Time:
      out += kTime;
      AppendRaw<int32_t>(out, value.time().msecsSinceStartOfDay());
      break;
    case Value::Kind::DateTime:
      out += kDateTime;
      AppendRaw<int64_t>(out, value.dateTime().date().toJulianDay());
      AppendRaw<int32_t>(out, value.dateTime().time().msecsSinceStartOfDay());
      break;
    case Value::Kind::Text:
      out += kText;
      // The length keeps neighbours apart: "A", "BC" and "AB", "C" hold the same letters but
      // encode differently. "AB" takes 1 + 4 + 2 = 7 bytes.
      AppendRaw<uint32_t>(out, static_cast<uint32_t>(value.text().size()));
      out += value.text();
      break;
  }
}

std::string EncodeKey(const std::vector<Value>& values) {
  std::string out;
  for (const Value& value : values) AppendEncodedValue(out, value);
  return out;
}

std::vector<Value> DecodeKey(const std::string& encoded) {
  std::vector<Value> values;
  DecodeKeyInto(encoded, values);
  return values;
}

void DecodeKeyInto(const std::string& encoded, std::vector<Value>& values) {
  values.clear();
  size_t pos = 0;
  while (pos < encoded.size()) {
    const char tag = encoded[pos++];
    switch (tag) {
      case kInteger32: values.push_back(Value::Integer(ReadRaw<int32_t>(encoded, pos))); break;
      case kInteger: values.push_back(Value::Integer(ReadRaw<int64_t>(encoded, pos))); break;
      case kFloat: values.push_back(Value::Float(ReadRaw<double>(encoded, pos))); break;
      case kLogical: values.push_back(Value::Logical(encoded[pos++] != 0)); break;
      case kDate32: values.push_back(Value::Date(QDate::fromJulianDay(ReadRaw<int32_t>(encoded, pos)))); break;
      case kDate: values.push_back(Value::Date(QDate::fromJulianDay(ReadRaw<int64_t>(encoded, pos)))); break;
      case kTime: values.push_back(Value::Time(QTime::fromMSecsSinceStartOfDay(ReadRaw<int32_t>(encoded, pos)))); break;
      case kDateTime: {
        // Read in two statements: both reads move `pos`, and the order in which a call's arguments
        // are evaluated is not fixed.
        const QDate date = QDate::fromJulianDay(ReadRaw<int64_t>(encoded, pos));
        const QTime time = QTime::fromMSecsSinceStartOfDay(ReadRaw<int32_t>(encoded, pos));
        values.push_back(Value::DateTime(date, time));
        break;
      }
      case kText: {
        const uint32_t size = ReadRaw<uint32_t>(encoded, pos);
        values.push_back(Value::Text(encoded.substr(pos, size)));
        pos += size;
        break;
      }
      // A null lands here: its tag has no bytes behind it, and it becomes a default Value.
      default: values.emplace_back(); break;
    }
  }
}

}  // namespace engine::paradox
