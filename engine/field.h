// A field of a dataset's current row, addressed by name.
//
// Reading never fails on null: a null integer reads 0, a null text reads "".
// Writing is allowed only while the dataset appends or edits a row. A text
// given to a field of another type goes through that field's text
// conversion, as the destination's dataset layer does: an integer field reads
// it as a whole number, a date field as a date under the process-wide short
// date format (platform/date_settings.h), an empty text gives null. A text
// that does not convert raises platform::ConversionError. A text longer than
// an Alpha field's size is cut to the size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/field_def.h"
#include "engine/value.h"

namespace engine {

class Dataset;

class Field {
 public:
  Field(Dataset* dataset, int index) : dataset_(dataset), index_(index) {}

  const FieldDef& def() const;
  const std::string& Name() const { return def().name; }
  FieldType Type() const { return def().type; }
  int Index() const { return index_; }

  const Value& value() const;
  bool IsNull() const { return value().IsNull(); }
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  QDate AsDate() const;          // invalid when null
  QDateTime AsDateTime() const;  // invalid when null
  // The field's text: text as stored, numbers in decimal, dates under the
  // short date format, logicals "True"/"False".
  std::string AsString() const;

  void SetValue(Value v);  // converted to the field's type
  void SetNull();
  void SetInteger(int64_t v);
  void SetFloat(double v);
  void SetBoolean(bool v);
  void SetDate(const QDate& v);
  void SetDateTime(const QDateTime& v);
  void SetString(std::string_view text);  // through the text conversion

 private:
  Dataset* dataset_;
  int index_;
};

}  // namespace engine
