#include "exportfiles/record_splitter.h"

#include <cstring>

namespace exportfiles {

namespace {

// Characters skipped around fields: the blank and every control character. A
// NUL inside the text is one of them; only the true end ends the text.
inline bool IsSkipped(char c) { return static_cast<unsigned char>(c) <= 32; }

// Characters that end an unquoted field.
inline bool EndsUnquoted(char c) { return c == ';' || static_cast<unsigned char>(c) < 32; }

}  // namespace

void RecordSplitter::Start(std::string_view line, std::vector<std::string>& values) { Begin(line, &values); }

void RecordSplitter::StartCounting(std::string_view line) { Begin(line, nullptr); }

void RecordSplitter::Begin(std::string_view line, std::vector<std::string>* values) {
  values_ = values;
  count_ = 0;
  state_ = State::BeforeField;
  afterSeparator_ = false;
  Scan(line.data(), line.data() + line.size());
}

void RecordSplitter::AppendLine(std::string_view line) {
  // The carriage return between the lines: kept inside quotes, skipped
  // elsewhere, and it would end an unquoted field, which the end of the
  // previous line has already done.
  if (state_ == State::InQuotes && values_ != nullptr) (*values_)[count_] += '\r';
  Scan(line.data(), line.data() + line.size());
}

size_t RecordSplitter::ValueCount() const {
  if (state_ == State::InQuotes) return count_ + 1;
  if (state_ == State::BeforeField && afterSeparator_ &&
      rule_ == TrailingSeparator::CountsAsEmptyValue) {
    return count_ + 1;
  }
  return count_;
}

void RecordSplitter::Finish() {
  if (state_ == State::InQuotes) {
    // A quote never closed: the value is the rest of the text without its
    // last character.
    if (values_ != nullptr && !(*values_)[count_].empty()) (*values_)[count_].pop_back();
    ++count_;
  } else if (ValueCount() > count_) {
    if (values_ != nullptr) NextValue().clear();
    ++count_;
  }
  state_ = State::AfterValue;
  if (values_ != nullptr) values_->resize(count_);
}

std::string& RecordSplitter::NextValue() {
  if (count_ == values_->size()) values_->emplace_back();
  return (*values_)[count_];
}

void RecordSplitter::Scan(const char* p, const char* end) {
  for (;;) {
    switch (state_) {
      case State::BeforeField: {
        while (p < end && IsSkipped(*p)) ++p;
        if (p == end) return;
        afterSeparator_ = false;
        if (*p == '"') {
          ++p;
          if (values_ != nullptr) NextValue().clear();
          state_ = State::InQuotes;
          break;
        }
        const char* start = p;
        while (p < end && !EndsUnquoted(*p)) ++p;
        if (values_ != nullptr) NextValue().assign(start, p);
        ++count_;
        state_ = State::AfterValue;
        break;
      }
      case State::AfterValue:
        while (p < end && IsSkipped(*p)) ++p;
        if (p == end) return;
        if (*p == ';') {
          ++p;
          afterSeparator_ = true;
        }
        state_ = State::BeforeField;
        break;
      case State::InQuotes: {
        std::string* value = values_ != nullptr ? &(*values_)[count_] : nullptr;
        const char* quote = static_cast<const char*>(std::memchr(p, '"', end - p));
        if (!quote) {
          if (value != nullptr) value->append(p, end);
          return;
        }
        if (value != nullptr) value->append(p, quote);
        p = quote + 1;
        if (p < end && *p == '"') {  // a doubled quote stands for one
          if (value != nullptr) *value += '"';
          ++p;
          break;
        }
        ++count_;  // the closing quote
        state_ = State::AfterValue;
        break;
      }
    }
  }
}

}  // namespace exportfiles
