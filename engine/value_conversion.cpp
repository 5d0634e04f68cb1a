/*
 * Converts values between kinds, texts and field types. A text bound for a field goes through
 * TextToFieldValueOf, which parses it by the field's type; the other kinds go through one helper
 * per field type, which converts the kinds it accepts and throws for the rest. The ValueTo
 * functions go the other way, from a value to a plain C++ or Qt type. The TryTextTo parsers report
 * a failure by their result, so that each caller words its own message.
 */
#include "engine/value_conversion.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/quoted_value.h"

namespace engine {
namespace {

using platform::Ansi;
using platform::ConversionError;

[[noreturn]] void ThrowAccessError(const FieldDef& def, const char* kind) {
  throw ConversionError(Ansi("Impossible d'accéder au champ '") + def.name +
                        Ansi("' en tant que type ") + kind);
}

// The shortest text that reads back as the same double, with '.' whatever the locale: 0.1 gives
// "0.1". A very large or small number may come with an exponent, as "1e+30".
std::string FloatToText(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

// Moves `pos` past at most `maxDigits` digits and returns false when there is none. It has no
// overflow check: the limits of 2 and 3 that TryTextToTime passes keep `out` small.
bool ParseDigits(std::string_view text, size_t& pos, size_t maxDigits, int& out) {
  size_t start = pos;
  out = 0;
  while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
    out = out * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

std::optional<double> TryTextToFloat(std::string_view text) {
  std::string t = platform::Trim(text);
  for (char& c : t) {
    if (c == ',') c = '.';
  }
  // from_chars takes no leading '+', so it is dropped first.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be used up: "1,5" gives 1.5, but "1.234,5" becomes "1.234.5", stops at the
  // second point and is refused. from_chars also reads "inf" and "nan", which isfinite turns away.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Takes any non-empty beginning of a word: "t" and "TRU" are true, "Truex" is too long. Nothing is
// trimmed here, so " True" is refused.
bool TryTextToBoolean(std::string_view text, bool& out) {
  auto isPrefixOf = [&](std::string_view word) {
    if (text.empty() || text.size() > word.size()) return false;
    return platform::EqualsIgnoreAsciiCase(text, word.substr(0, text.size()));
  };
  if (isPrefixOf("True")) {
    out = true;
    return true;
  }
  if (isPrefixOf("False")) {
    out = false;
    return true;
  }
  return false;
}

// Splits at the first blank; further blanks before the time are trimmed. A date alone gets
// midnight, but once there is a blank both parts must be correct. The result is in UTC, as Value
// holds its date and time.
std::optional<QDateTime> TryTextToDateTime(std::string_view text) {
  std::string t = platform::Trim(text);
  const size_t blank = t.find(' ');
  if (blank == std::string::npos) {
    auto date = platform::TryTextToDate(t);
    if (!date) return std::nullopt;
    return QDateTime(*date, QTime(0, 0), Qt::UTC);
  }
  auto date = platform::TryTextToDate(std::string_view(t).substr(0, blank));
  auto time = TryTextToTime(platform::Trim(std::string_view(t).substr(blank + 1)));
  if (!date || !time) return std::nullopt;
  return QDateTime(*date, *time, Qt::UTC);
}

// Every integer field but Short has the 32-bit range: 40000 passes for a Long field and is refused
// for a Short one, whose limit is 32767.
Value CheckIntegerRange(int64_t v, const FieldDef& def) {
  int64_t low = std::numeric_limits<int32_t>::min();
  int64_t high = std::numeric_limits<int32_t>::max();
  if (def.type == FieldType::Short) {
    low = std::numeric_limits<int16_t>::min();
    high = std::numeric_limits<int16_t>::max();
  }
  if (v < low || v > high) {
    throw ConversionError(platform::IntegerToText(v) +
                          Ansi(" n'est pas une valeur correcte pour le champ '") + def.name +
                          Ansi("'. L'intervalle autorisé est de ") + platform::IntegerToText(low) +
                          Ansi(" à ") + platform::IntegerToText(high));
  }
  return Value::Integer(v);
}

// The size counts bytes, which are characters in Windows-1252. A size of 0 or less leaves the text
// whole.
Value CutToSize(std::string text, const FieldDef& def) {
  if (text.empty()) return Value();
  if (def.size > 0 && text.size() > static_cast<size_t>(def.size)) text.resize(def.size);
  return Value::Text(std::move(text));
}

Value ToIntegerField(const Value& v, const FieldDef& def) {
  switch (v.kind()) {
    case Value::Kind::Integer: return CheckIntegerRange(v.integer(), def);
    case Value::Kind::Float: {
      // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
      // 4.
      const double rounded = std::nearbyint(v.floating());
      // Casting a double outside the range of int64_t is undefined, so it is caught before the
      // cast. The negated test catches NaN too, which fails every comparison. The largest int64_t
      // is out of range for any field, so CheckIntegerRange throws.
      if (!(std::fabs(rounded) < 9.2e18)) return CheckIntegerRange(std::numeric_limits<int64_t>::max(), def);
      return CheckIntegerRange(static_cast<int64_t>(rounded), def);
    }
    case Value::Kind::Logical: return Value::Integer(v.logical() ? 1 : 0);
    default: ThrowAccessError(def, "Integer");
  }
}

Value ToFloatField(const Value& v, const FieldDef& def) {
  switch (v.kind()) {
    case Value::Kind::Integer: return Value::Float(static_cast<double>(v.integer()));
    case Value::Kind::Float: return v;
    case Value::Kind::Logical: return Value::Float(v.logical() ? 1 : 0);
    default: ThrowAccessError(def, "Float");
  }
}

Value ToLogicalField(const Value& v, const FieldDef& def) {
  switch (v.kind()) {
    case Value::Kind::Logical: return v;
    case Value::Kind::Integer: return Value::Logical(v.integer() != 0);
    case Value::Kind::Float: return Value::Logical(v.floating() != 0);
    default: ThrowAccessError(def, "Boolean");
  }
}

Value ToDateField(const Value& v, const FieldDef& def) {
  switch (v.kind()) {
    case Value::Kind::Date: return v;
    case Value::Kind::DateTime: return Value::Date(v.dateTime().date());
    default: ThrowAccessError(def, "Date");
  }
}

Value ToTimeField(const Value& v, const FieldDef& def) {
  switch (v.kind()) {
    case Value::Kind::Time: return v;
    case Value::Kind::DateTime: return Value::Time(v.dateTime().time());
    default: ThrowAccessError(def, "Time");
  }
}

// A time alone is refused, as it names no day.
Value ToTimestampField(const Value& v, const FieldDef& def) {
  switch (v.kind()) {
    case Value::Kind::DateTime: return v;
    case Value::Kind::Date: return Value::DateTime(v.date(), QTime(0, 0));
    default: ThrowAccessError(def, "DateTime");
  }
}

}  // namespace

// Reads strictly from left to right: "9:05:07,5" gives 9, 5, 7 and 500 ms. Blanks are not trimmed
// here; the callers in this file trim first.
std::optional<QTime> TryTextToTime(std::string_view text) {
  size_t pos = 0;
  int h = 0, m = 0, s = 0, ms = 0;
  if (!ParseDigits(text, pos, 2, h) || pos >= text.size() || text[pos] != ':') return std::nullopt;
  ++pos;
  if (!ParseDigits(text, pos, 2, m)) return std::nullopt;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!ParseDigits(text, pos, 2, s)) return std::nullopt;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
      ++pos;
      const size_t start = pos;
      if (!ParseDigits(text, pos, 3, ms)) return std::nullopt;
      // The digits are decimals of a second, so short ones are scaled up: "5" becomes 500, "05"
      // becomes 50.
      for (size_t digits = pos - start; digits < 3; ++digits) ms *= 10;
    }
  }
  // Anything left over refuses the text, such as a fourth decimal or a third digit of the minutes.
  if (pos != text.size()) return std::nullopt;
  QTime time(h, m, s, ms);
  // Two digits can also say 25 hours or 75 minutes; QTime turns these down.
  if (!time.isValid()) return std::nullopt;
  return time;
}

namespace {

// The text given to a field of `def`, `owned` holding it when the caller
// gives its text up (the text then moves into the value rather than being
// copied). The message of a refusal quotes the text, built only then.
Value TextToFieldValueOf(std::string_view text, std::string* owned, const FieldDef& def) {
  // Only a text of no bytes is null. A single blank stays text in an Alpha field and is refused by
  // a float field.
  if (text.empty()) return Value();
  auto quoted = [&] { return platform::QuotedValue(text); };
  // `text` may be a view of `*owned`, so it must not be read once take() has moved the string out.
  // The cases that take the text never quote it.
  auto take = [&] { return owned != nullptr ? std::move(*owned) : std::string(text); };
  switch (def.type) {
    case FieldType::Alpha:
    case FieldType::Bytes:
      return CutToSize(take(), def);
    case FieldType::Memo:
    case FieldType::Blob:
      return Value::Text(take());
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
      return CheckIntegerRange(platform::TextToInteger(text), def);
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd: {
      auto v = TryTextToFloat(text);
      if (!v) throw ConversionError(quoted() + Ansi(" n'est pas une valeur à virgule flottante correcte"));
      return Value::Float(*v);
    }
    case FieldType::Logical: {
      bool v = false;
      if (!TryTextToBoolean(text, v)) throw ConversionError(quoted() + Ansi(" n'est pas une valeur booléenne correcte"));
      return Value::Logical(v);
    }
    case FieldType::Date:
      return Value::Date(platform::TextToDate(text));
    case FieldType::Time: {
      auto v = TryTextToTime(platform::Trim(text));
      if (!v) throw ConversionError(quoted() + Ansi(" n'est pas une heure correcte"));
      return Value::Time(*v);
    }
    case FieldType::Timestamp: {
      auto v = TryTextToDateTime(text);
      if (!v) throw ConversionError(quoted() + Ansi(" n'est pas une date et heure correcte"));
      return Value::DateTime(*v);
    }
  }
  return Value();
}

}  // namespace

Value TextToFieldValue(std::string_view text, const FieldDef& def) { return TextToFieldValueOf(text, nullptr, def); }

Value ConvertToFieldType(Value&& value, const FieldDef& def) {
  // The cast picks the const overload, which handles the kinds that have no text to move.
  if (value.kind() != Value::Kind::Text) return ConvertToFieldType(static_cast<const Value&>(value), def);
  std::string text = value.TakeText();
  // The string is passed twice: as the view that the parsers read and as the owner that the Alpha,
  // Bytes, Memo and Blob cases empty.
  return TextToFieldValueOf(text, &text, def);
}

Value ConvertToFieldType(const Value& value, const FieldDef& def) {
  if (value.IsNull()) return value;
  // Texts leave here, so the helpers called below never get one from this function and can refuse
  // the kind.
  if (value.kind() == Value::Kind::Text) return TextToFieldValue(value.text(), def);
  switch (def.type) {
    case FieldType::Alpha:
    case FieldType::Bytes:
      // A number is cut like any text: 12345 in an Alpha field of size 3 becomes "123".
      return CutToSize(ValueToText(value), def);
    case FieldType::Memo:
    case FieldType::Blob:
      return Value::Text(ValueToText(value));
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
      return ToIntegerField(value, def);
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd:
      return ToFloatField(value, def);
    case FieldType::Logical:
      return ToLogicalField(value, def);
    case FieldType::Date:
      return ToDateField(value, def);
    case FieldType::Time:
      return ToTimeField(value, def);
    case FieldType::Timestamp:
      return ToTimestampField(value, def);
  }
  return value;
}

std::string ValueToText(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: return "";
    case Value::Kind::Integer: return platform::IntegerToText(value.integer());
    case Value::Kind::Float: return FloatToText(value.floating());
    case Value::Kind::Logical: return value.logical() ? "True" : "False";
    case Value::Kind::Date: return platform::DateToText(value.date());
    // Milliseconds are dropped, so a time put into a text field loses them.
    case Value::Kind::Time: return value.time().toString("HH:mm:ss").toStdString();
    case Value::Kind::DateTime: return platform::DateTimeToText(value.dateTime());
    case Value::Kind::Text: return value.text();
  }
  return "";
}

// Applies no field range, unlike the conversion to an integer field. Null and a stored 0 read the
// same, so a caller that must tell them apart has to test IsNull first.
int64_t ValueToInteger(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Integer: return value.integer();
    case Value::Kind::Float: return static_cast<int64_t>(std::nearbyint(value.floating()));
    case Value::Kind::Logical: return value.logical() ? 1 : 0;
    case Value::Kind::Text: return platform::TextToInteger(value.text());
    default:
      throw ConversionError(platform::QuotedValue(ValueToText(value)) + Ansi(" n'est pas une valeur entière correcte"));
  }
}

double ValueToFloat(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Integer: return static_cast<double>(value.integer());
    case Value::Kind::Float: return value.floating();
    case Value::Kind::Logical: return value.logical() ? 1 : 0;
    // Text, dates and times all go through their text. A time such as "09:05:07" stops the parser
    // at ':' and is refused.
    default: {
      auto v = TryTextToFloat(ValueToText(value));
      if (!v) {
        throw ConversionError(platform::QuotedValue(ValueToText(value)) +
                              Ansi(" n'est pas une valeur à virgule flottante correcte"));
      }
      return *v;
    }
  }
}

bool ValueToBoolean(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: return false;
    case Value::Kind::Logical: return value.logical();
    case Value::Kind::Integer: return value.integer() != 0;
    case Value::Kind::Float: return value.floating() != 0;
    // Texts are read as words, not numbers: the text "1" is refused although the integer 1 reads
    // true.
    default: {
      bool v = false;
      if (!TryTextToBoolean(ValueToText(value), v)) {
        throw ConversionError(platform::QuotedValue(ValueToText(value)) +
                              Ansi(" n'est pas une valeur booléenne correcte"));
      }
      return v;
    }
  }
}

QDate ValueToDate(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: return QDate();
    case Value::Kind::Date: return value.date();
    case Value::Kind::DateTime: return value.dateTime().date();
    // Takes a text with or without a time and keeps the day alone, but a time that is present must
    // be correct or the whole text is refused.
    case Value::Kind::Text: return ValueToDateTime(value).date();
    default: throw ConversionError(platform::QuotedValue(ValueToText(value)) + Ansi(" n'est pas une date correcte"));
  }
}

QDateTime ValueToDateTime(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: return QDateTime();
    // Midnight in UTC, the form Value::DateTime gives the same day, so that the two compare equal.
    case Value::Kind::Date: return QDateTime(value.date(), QTime(0, 0), Qt::UTC);
    case Value::Kind::DateTime: return value.dateTime();
    case Value::Kind::Text: {
      auto v = TryTextToDateTime(value.text());
      if (!v)
        throw ConversionError(platform::QuotedValue(value.text()) + Ansi(" n'est pas une date et heure correcte"));
      return *v;
    }
    default: throw ConversionError(platform::QuotedValue(ValueToText(value)) + Ansi(" n'est pas une date correcte"));
  }
}

}  // namespace engine
