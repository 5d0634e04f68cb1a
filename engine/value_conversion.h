// The conversions between values, texts and field types that the dataset
// front applies, as the destination's dataset layer does.
//
// Every function that can fail raises platform::ConversionError with a
// French message naming the value (and the field, where there is one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/field_def.h"
#include "engine/value.h"

namespace engine {

// The value converted to what a field of `def` holds: an empty text gives
// null, a text goes through the field's text conversion (TextToFieldValue),
// an Alpha or Bytes text is cut to the field's size, an integer field takes
// a float rounded to the nearest whole number (halves to even), a date field
// takes the date of a date and time, a timestamp field takes a date at
// midnight.
Value ConvertToFieldType(const Value& value, const FieldDef& def);
// The same, the text of a text value moving into the result.
Value ConvertToFieldType(Value&& value, const FieldDef& def);

// A text read as a value of the field: a whole number for an integer field,
// a date under the process-wide short date format for a date field, a date
// and optionally a time ("05/03/2001 09:00:00") for a timestamp field,
// "hh:mm[:ss]" for a time field, a decimal number ('.' or ',' before the
// decimals) for a float field, a beginning of "True" or "False" (any case)
// for a logical field. Empty text gives null.
Value TextToFieldValue(std::string_view text, const FieldDef& def);

// The value as text: text as stored, numbers in decimal, dates under the
// short date format, times "hh:mm:ss", logicals "True"/"False", null "".
std::string ValueToText(const Value& value);

// The value read as another kind; null reads 0, 0.0, false. A text goes
// through the matching text conversion.
int64_t ValueToInteger(const Value& value);
double ValueToFloat(const Value& value);
bool ValueToBoolean(const Value& value);
QDate ValueToDate(const Value& value);          // invalid when null
QDateTime ValueToDateTime(const Value& value);  // invalid when null

// A time written "hh:mm[:ss[.zzz]]"; nothing else.
std::optional<QTime> TryTextToTime(std::string_view text);

}  // namespace engine
