// One value of a field: null, or an integer, a float, a logical, a date, a
// time, a date and time, or text (Windows-1252 bytes; memos and blobs too).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>
#include <string>
#include <variant>

namespace engine {

class Value {
 public:
  enum class Kind { Null, Integer, Float, Logical, Date, Time, DateTime, Text };

  Value() = default;
  static Value Integer(int64_t v) { return Value(v); }
  static Value Float(double v) { return Value(v); }
  static Value Logical(bool v) { return Value(v); }
  static Value Date(const QDate& v) { return v.isValid() ? Value(v) : Value(); }
  static Value Time(const QTime& v) { return v.isValid() ? Value(v) : Value(); }
  // A date and time as a wall clock shows it: the time zone plays no part,
  // and a time that a change to summer time skips is kept. It is held in
  // UTC, so that two values of the same date and time compare equal.
  static Value DateTime(const QDateTime& v) { return DateTime(v.date(), v.time()); }
  // The same from its parts, without the look-up of the local time zone
  // that building a local QDateTime costs.
  static Value DateTime(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid()) return Value();
    return Value(QDateTime(date, time, Qt::UTC));
  }
  static Value Text(std::string v) { return Value(std::move(v)); }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }

  // Direct access; only valid for the matching kind.
  int64_t integer() const { return std::get<int64_t>(data_); }
  double floating() const { return std::get<double>(data_); }
  bool logical() const { return std::get<bool>(data_); }
  const QDate& date() const { return std::get<QDate>(data_); }
  const QTime& time() const { return std::get<QTime>(data_); }
  const QDateTime& dateTime() const { return std::get<QDateTime>(data_); }
  const std::string& text() const { return std::get<std::string>(data_); }
  // The text, moved out; the value keeps an unspecified text.
  std::string TakeText() { return std::move(std::get<std::string>(data_)); }

  friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

 private:
  template <typename T>
  explicit Value(T v) : data_(std::move(v)) {}

  std::variant<std::monostate, int64_t, double, bool, QDate, QTime, QDateTime,
               std::string>
      data_;
};

}  // namespace engine
