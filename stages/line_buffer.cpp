#include "stages/line_buffer.h"

namespace stages {

void LineBuffer::Load(std::string_view stored) {
  text_.clear();
  text_.reserve(stored.size() + stored.size() / 16);
  // The text between line breaks is copied whole.
  for (size_t i = 0; i < stored.size();) {
    size_t lineBreak = i;
    while (lineBreak < stored.size() && stored[lineBreak] != '\r' && stored[lineBreak] != '\n') ++lineBreak;
    text_.append(stored.substr(i, lineBreak - i));
    if (lineBreak == stored.size()) break;
    text_ += "\r\n";
    i = lineBreak + 1;
    if (stored[lineBreak] == '\r' && i < stored.size() && stored[i] == '\n') ++i;
  }
}

void LineBuffer::AppendLine(std::string_view line) {
  const bool atLineStart = text_.empty() || text_.ends_with("\r\n");
  if (!atLineStart) text_ += "\r\n";
  text_ += line;
  if (atLineStart) text_ += "\r\n";
}

}  // namespace stages
