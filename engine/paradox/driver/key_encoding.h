// Values packed into one byte string, so that a tuple of values can serve
// as a hash key and be stored compactly (an integer and a date fit in the
// string's own buffer).
//
// Two tuples encode to the same string exactly when they hold the same
// values of the same kinds: no conversion happens here (see
// value_coercion.h). A date and time is taken as written, date and time of
// day, whatever its time zone.
#pragma once

#include <string>
#include <vector>

#include "engine/value.h"

namespace engine::paradox {

void AppendEncodedValue(std::string& out, const Value& value);
std::string EncodeKey(const std::vector<Value>& values);
// The values of an encoded key. Only for strings made by EncodeKey.
std::vector<Value> DecodeKey(const std::string& encoded);
// The same into `values`, whose room serves again.
void DecodeKeyInto(const std::string& encoded, std::vector<Value>& values);

}  // namespace engine::paradox
