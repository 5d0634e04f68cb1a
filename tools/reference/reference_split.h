// A plain, slow model of the export line rules for the tests and the fuzz
// target to compare the fast reader with: the whole text split at once, step
// by step, as the rules read; a record joined by splitting its whole text
// again after every line.
// The model is deliberately naive: it re-splits from the start each time.
#pragma once

#include <string>
#include <vector>

#include "platform/text_file_reader.h"

namespace reference {

struct Split {
  std::vector<std::string> values;
  bool endsWithSeparator = false;  // the last step was over a ";" at the end
  bool endsInsideQuotes = false;   // the last value's quote is never closed
};

inline bool Skipped(const std::string& text, size_t i) {
  return i < text.size() && static_cast<unsigned char>(text[i]) <= 32;
}

inline Split SplitText(const std::string& text) {
  Split split;
  size_t i = 0;
  const size_t n = text.size();
  while (Skipped(text, i)) ++i;
  while (i < n) {
    std::string value;
    split.endsWithSeparator = false;
    if (text[i] == '"') {
      const size_t start = i + 1;
      size_t j = start;
      bool closed = false;
      while (j < n) {
        if (text[j] == '"' && j + 1 < n && text[j + 1] == '"') {
          value += '"';
          j += 2;
        } else if (text[j] == '"') {
          closed = true;
          break;
        } else {
          value += text[j++];
        }
      }
      if (closed) {
        i = j + 1;
      } else {
        split.endsInsideQuotes = true;
        if (n - start <= 1) value.clear();
        else value.pop_back();
        i = n;
      }
    } else {
      while (i < n && text[i] != ';' && static_cast<unsigned char>(text[i]) >= 32) value += text[i++];
    }
    split.values.push_back(value);
    while (Skipped(text, i)) ++i;
    if (i < n && text[i] == ';') {
      ++i;
      while (Skipped(text, i)) ++i;
      split.endsWithSeparator = i == n;
    }
  }
  return split;
}

inline Split SplitRecord(const std::string& text) {
  Split split = SplitText(text);
  if (split.endsWithSeparator) split.values.emplace_back();
  return split;
}

// A record is joined with the next line while it has fewer values than the
// header, or while one of the header's values is a quote left open.
inline bool NeedsAnotherLine(const Split& split, size_t headerCount) {
  return split.values.size() < headerCount ||
         (split.endsInsideQuotes && split.values.size() <= headerCount);
}

// Every record of an export file read by joining, the header first.
inline std::vector<std::vector<std::string>> ReadJoined(
    const std::string& path, size_t bufferSize = platform::TextFileReader::kDefaultBufferSize) {
  platform::TextFileReader reader(path, bufferSize);
  std::vector<std::vector<std::string>> records;
  std::string line;
  reader.ReadLine(line);
  records.push_back(SplitText(line).values);
  const size_t headerCount = records.front().size();
  while (!reader.AtEof()) {
    reader.ReadLine(line);
    std::string text = line;
    Split split = SplitRecord(text);
    while (NeedsAnotherLine(split, headerCount) && reader.ReadLine(line)) {
      text += '\r' + line;
      split = SplitRecord(text);
    }
    records.push_back(split.values);
  }
  return records;
}

}  // namespace reference
