// Splits the text of one export record into its field values, a physical
// line at a time, so that a record joined from several lines is never split
// again from its start.
//
// The record text is the first line, then for every further line one
// carriage return (code 13) and that line. The values are exactly those that
// splitting the whole record text at once gives (see split_line.h for the
// rules); feeding it in lines only saves the work.
//
//   splitter.Start(line, values);
//   while (splitter.ValueCount() < wanted && reader.ReadLine(line))
//     splitter.AppendLine(line);
//   splitter.Finish();  // values now holds the record's values
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exportfiles {

class RecordSplitter {
 public:
  // How a record text that ends with a ";" (followed by nothing but blanks
  // and control characters) counts: plain splitting gives no value after it;
  // a record of an export file counts an empty last value there, so that a
  // record whose last value is empty is complete on its own line.
  enum class TrailingSeparator { GivesNoValue, CountsAsEmptyValue };

  explicit RecordSplitter(TrailingSeparator rule) : rule_(rule) {}

  // Starts a record text made of `line`. The values go to `values`, whose
  // strings are reused; until Finish() its content is unspecified.
  void Start(std::string_view line, std::vector<std::string>& values);
  // The same, the values only counted: none is kept.
  void StartCounting(std::string_view line);
  // Appends a carriage return and `line` to the record text.
  void AppendLine(std::string_view line);
  // The number of values of the record text so far, a value whose quote is
  // still open included.
  size_t ValueCount() const;
  // True when the record text so far ends inside a quoted value (the last
  // value counted).
  bool InsideQuotes() const { return state_ == State::InQuotes; }
  // Leaves exactly the record's values in the list given to Start().
  void Finish();
  // After Finish(): the number of the record's values.
  size_t FinishedCount() const { return count_; }

 private:
  enum class State {
    BeforeField,  // skipping blanks and controls before a field
    AfterValue,   // skipping blanks and controls after a value, before a ";"
    InQuotes,     // inside a quoted field, the value so far at values_[count_]
  };

  // Starts a record text made of `line`, its values kept in `values` (none:
  // counted only).
  void Begin(std::string_view line, std::vector<std::string>* values);
  void Scan(const char* p, const char* end);
  std::string& NextValue();

  TrailingSeparator rule_;
  std::vector<std::string>* values_ = nullptr;  // none: counting only
  size_t count_ = 0;  // values complete
  State state_ = State::BeforeField;
  bool afterSeparator_ = false;  // BeforeField was entered by stepping over a ";"
};

}  // namespace exportfiles
