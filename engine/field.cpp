/*
 * Gives typed access to one column of a dataset's current row. The object keeps only a dataset
 * pointer and a column index, so each read asks the dataset again and then converts what it got.
 * Each typed setter wraps its argument in a Value and goes through SetValue, which leaves storing
 * it to the dataset.
 */
#include "engine/field.h"

#include "engine/dataset.h"
#include "engine/value_conversion.h"

namespace engine {

const FieldDef& Field::def() const { return dataset_->defs_.at(index_); }

const Value& Field::value() const { return dataset_->RowValue(index_); }

int64_t Field::AsInteger() const { return ValueToInteger(value()); }
double Field::AsFloat() const { return ValueToFloat(value()); }
bool Field::AsBoolean() const { return ValueToBoolean(value()); }
QDate Field::AsDate() const { return ValueToDate(value()); }
QDateTime Field::AsDateTime() const { return ValueToDateTime(value()); }
std::string Field::AsString() const { return ValueToText(value()); }

void Field::SetValue(Value v) { dataset_->SetFieldValue(index_, std::move(v)); }
// A default-built Value is the null one.
void Field::SetNull() { SetValue(Value()); }
void Field::SetInteger(int64_t v) { SetValue(Value::Integer(v)); }
void Field::SetFloat(double v) { SetValue(Value::Float(v)); }
void Field::SetBoolean(bool v) { SetValue(Value::Logical(v)); }
void Field::SetDate(const QDate& v) { SetValue(Value::Date(v)); }
void Field::SetDateTime(const QDateTime& v) { SetValue(Value::DateTime(v)); }
void Field::SetString(std::string_view text) { SetValue(Value::Text(std::string(text))); }

}  // namespace engine
