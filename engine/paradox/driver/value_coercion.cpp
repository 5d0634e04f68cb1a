/*
 * Converts a Value to the form a field's rows hold, under one set of rules for writing and a
 * stricter one for comparing. Both entry points go through Convert, which passes null and picks a
 * converter by field type; the converter throws nothing itself but reports an Outcome. The entry
 * points turn that outcome into a result: writing raises on NeverEqual and Refused, comparing
 * answers NeverEqual with nothing and raises on Refused. The forWriting flag reaches just the date
 * and text converters, where writing drops what comparing must treat as a difference. No state is
 * kept between calls.
 */
#include "engine/paradox/driver/value_coercion.h"

#include <QString>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/engine_error.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/number_text.h"

namespace engine::paradox {

namespace {

// What a conversion gives: a value, no possible match, or a type the field
// cannot take at all.
enum class Outcome { Converted, NeverEqual, Refused };

// `value` has meaning only with Converted, where a null Value is a real result and not a sign of
// failure.
struct Conversion {
  Outcome outcome;
  Value value;
};

Conversion Converted(Value v) { return {Outcome::Converted, std::move(v)}; }
Conversion NeverEqual() { return {Outcome::NeverEqual, Value()}; }
Conversion Refused() { return {Outcome::Refused, Value()}; }

// The ranges are symmetric, so the lowest two's complement value is left out: -32767 fits a Short,
// -32768 does not. AutoInc shares the range of Long.
bool IntegerFits(int64_t v, FieldType type) {
  if (type == FieldType::Short) return v >= -32767 && v <= 32767;
  return v >= -2147483647LL && v <= 2147483647LL;
}

// from_chars ignores the locale and wants a point: "1.5" gives 1.5, while "1,5" stops at the comma
// and gives nothing, because text left over after the number counts as failure.
std::optional<double> TextToFloat(std::string_view text) {
  const std::string trimmed = platform::Trim(text);
  double value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
  if (trimmed.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The formats are tried in order: "9:05" fails the first and matches the second, as 09:05:00.
std::optional<QTime> TextToTime(std::string_view text) {
  const QString s = platform::AnsiToQString(platform::Trim(text));
  for (const char* format : {"H:mm:ss", "H:mm"}) {
    const QTime time = QTime::fromString(s, QString::fromLatin1(format));
    if (time.isValid()) return time;
  }
  return std::nullopt;
}

// The first blank separates date from time. Without one, substr takes the whole text as the date
// and the time stays midnight; with one, an unreadable time fails the whole text instead of
// falling back to midnight.
std::optional<QDateTime> TextToDateTime(std::string_view text) {
  const std::string trimmed = platform::Trim(text);
  const size_t blank = trimmed.find(' ');
  const auto date = platform::TryTextToDate(std::string_view(trimmed).substr(0, blank));
  if (!date) return std::nullopt;
  QTime time(0, 0);
  if (blank != std::string::npos) {
    const auto parsed = TextToTime(std::string_view(trimmed).substr(blank + 1));
    if (!parsed) return std::nullopt;
    time = *parsed;
  }
  return QDateTime(*date, time, Qt::UTC);
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 comes out as "0.3", not
// "0.30000000000000004".
std::string FloatToText(double v) {
  return platform::QStringToAnsi(QString::number(v, 'g', 15));
}

std::string ToText(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Integer: return platform::IntegerToText(value.integer());
    case Value::Kind::Float: return FloatToText(value.floating());
    case Value::Kind::Logical: return value.logical() ? "True" : "False";
    case Value::Kind::Date: return platform::DateToText(value.date());
    case Value::Kind::Time:
      return platform::QStringToAnsi(value.time().toString(QStringLiteral("HH:mm:ss")));
    case Value::Kind::DateTime: return platform::DateTimeToText(value.dateTime());
    case Value::Kind::Text: return value.text();
    case Value::Kind::Null: return {};
  }
  return {};
}

// Text that is no integer is Refused, but a readable number out of range is NeverEqual: comparing
// a Short with 40000 finds nothing, while writing it raises an error.
Conversion ToInteger(const Value& value, FieldType type) {
  int64_t v = 0;
  switch (value.kind()) {
    case Value::Kind::Integer: v = value.integer(); break;
    case Value::Kind::Float: {
      const double f = value.floating();
      // A whole number such as 3.0 passes as 3, and 3.5 can equal no integer. The limit of 9.0e15
      // lies below 2^53, so the cast that follows is defined and exact.
      if (!std::isfinite(f) || std::trunc(f) != f || std::fabs(f) > 9.0e15) return NeverEqual();
      v = static_cast<int64_t>(f);
      break;
    }
    case Value::Kind::Text:
      if (!platform::TryTextToInteger(value.text(), v)) return Refused();
      break;
    default: return Refused();
  }
  if (!IntegerFits(v, type)) return NeverEqual();
  return Converted(Value::Integer(v));
}

Conversion ToFloat(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Integer: return Converted(Value::Float(static_cast<double>(value.integer())));
    case Value::Kind::Float: return Converted(value);
    case Value::Kind::Text:
      if (const auto f = TextToFloat(value.text())) return Converted(Value::Float(*f));
      return Refused();
    default: return Refused();
  }
}

Conversion ToLogical(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Logical: return Converted(value);
    case Value::Kind::Integer:
      // An integer other than 0 and 1 is Refused, not NeverEqual, so comparing a logical field
      // with 2 raises an error.
      if (value.integer() == 0 || value.integer() == 1) return Converted(Value::Logical(value.integer() == 1));
      return Refused();
    case Value::Kind::Text:
      if (platform::EqualsIgnoreAsciiCase(value.text(), "True")) return Converted(Value::Logical(true));
      if (platform::EqualsIgnoreAsciiCase(value.text(), "False")) return Converted(Value::Logical(false));
      return Refused();
    default: return Refused();
  }
}

// `forWriting`: a date and time loses its time in a date field; when
// comparing, only midnight can equal a date.
Conversion ToDate(const Value& value, bool forWriting) {
  switch (value.kind()) {
    case Value::Kind::Date: return Converted(value);
    case Value::Kind::DateTime:
      if (!forWriting && value.dateTime().time() != QTime(0, 0)) return NeverEqual();
      return Converted(Value::Date(value.dateTime().date()));
    case Value::Kind::Text:
      if (const auto date = platform::TryTextToDate(value.text())) return Converted(Value::Date(*date));
      return Refused();
    default: return Refused();
  }
}

Conversion ToTime(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Time: return Converted(value);
    // The date is dropped in both modes, unlike the time in ToDate, so a comparison matches on the
    // time of day alone.
    case Value::Kind::DateTime: return Converted(Value::Time(value.dateTime().time()));
    case Value::Kind::Text:
      if (const auto time = TextToTime(value.text())) return Converted(Value::Time(*time));
      return Refused();
    default: return Refused();
  }
}

Conversion ToTimestamp(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::DateTime: return Converted(value);
    case Value::Kind::Date: return Converted(Value::DateTime(value.date(), QTime(0, 0)));
    case Value::Kind::Text:
      if (const auto dateTime = TextToDateTime(value.text())) return Converted(Value::DateTime(*dateTime));
      return Refused();
    default: return Refused();
  }
}

// The size is counted in bytes and limits Alpha alone; a size of 0 sets no limit. With size 5,
// "abcdef" is written as "abcde" but compares as NeverEqual, since a cut text would match rows
// that hold something else.
Conversion ToText(const Value& value, const FieldDef& field, bool forWriting) {
  std::string text = ToText(value);
  if (field.type == FieldType::Alpha && field.size > 0 && text.size() > static_cast<size_t>(field.size)) {
    if (!forWriting) return NeverEqual();
    text.resize(static_cast<size_t>(field.size));
  }
  return Converted(Value::Text(std::move(text)));
}

Conversion Convert(const Value& value, const FieldDef& field, bool forWriting) {
  // Null is settled here for each field type, so the converters need no case for it. In a
  // comparison it yields an optional that holds a null Value, which callers must tell apart from
  // an empty optional.
  if (value.IsNull()) return Converted(Value());
  switch (field.type) {
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc: return ToInteger(value, field.type);
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Bcd: return ToFloat(value);
    case FieldType::Logical: return ToLogical(value);
    case FieldType::Date: return ToDate(value, forWriting);
    case FieldType::Time: return ToTime(value);
    case FieldType::Timestamp: return ToTimestamp(value);
    case FieldType::Alpha:
    case FieldType::Memo: return ToText(value, field, forWriting);
    case FieldType::Blob:
    case FieldType::Bytes:
      // Bytes come from text alone and are passed on uncut, whatever the field's size. A memo, by
      // contrast, also takes numbers and dates in their text form.
      if (value.kind() == Value::Kind::Text) return Converted(value);
      return Refused();
  }
  return Refused();
}

[[noreturn]] void ThrowMismatch(const Value& value, const FieldDef& field) {
  throw EngineError("La valeur '" + ToText(value) + "' ne convient pas au champ " + field.name + ".");
}

}  // namespace

Value CoerceForWriting(const Value& value, const FieldDef& field) {
  Conversion c = Convert(value, field, true);
  if (c.outcome == Outcome::Converted) return std::move(c.value);
  // For an integer value, NeverEqual can come only from the range check in ToInteger, so the
  // message can speak of capacity: 40000 into a Short lands here, while 3.5 or the text "40000"
  // gets the general mismatch message.
  if (c.outcome == Outcome::NeverEqual && value.kind() == Value::Kind::Integer) {
    throw EngineError("La valeur " + platform::IntegerToText(value.integer()) +
                      " d\xE9passe la capacit\xE9 du champ " + field.name + ".");
  }
  ThrowMismatch(value, field);
}

// An empty result means that no row can match, so the caller can skip the search; an error means
// that the question itself makes no sense for the field.
std::optional<Value> CoerceForComparison(const Value& value, const FieldDef& field) {
  Conversion c = Convert(value, field, false);
  if (c.outcome == Outcome::Converted) return std::move(c.value);
  if (c.outcome == Outcome::NeverEqual) return std::nullopt;
  ThrowMismatch(value, field);
}

}  // namespace engine::paradox
