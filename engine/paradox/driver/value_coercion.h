// Values brought to a field's type, for writing them into a row and for
// comparing them with the values a row holds.
//
// A row read from a table holds, per field type: Integer for Short, Long and
// AutoInc; Float for Number, Currency and Bcd; Logical; Date; Time;
// DateTime for Timestamp; Text for Alpha, Memo, Blob and Bytes. Comparing
// is exact on that form: text byte for byte, a date against a timestamp
// field as that date at midnight (so it finds only midnight timestamps),
// a date and time against a date field only when its time is midnight.
#pragma once

#include <optional>

#include "engine/field_def.h"
#include "engine/value.h"

namespace engine::paradox {

// The value as the field stores it. Null stays null; an integer or a
// decimal text goes to a numeric field, a date to a date or timestamp
// field (a timestamp keeps only its date in a date field), a text to a
// date field under the process-wide short date format, anything to a text
// field in its text form; an Alpha text longer than the field is cut to
// its size. Anything else raises EngineError naming the field.
Value CoerceForWriting(const Value& value, const FieldDef& field);

// The value in the form the field's rows hold it, for an equality test;
// nothing when no row value can ever equal it (a fraction against an
// integer field, a text too long for an Alpha field, a date and time that
// is not midnight against a date field). Null stays null. A value of a
// kind the field cannot hold at all raises EngineError naming the field.
std::optional<Value> CoerceForComparison(const Value& value, const FieldDef& field);

}  // namespace engine::paradox
