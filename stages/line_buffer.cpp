/*
 * Keeps memo text in CR LF form, which lets AppendLine recognise a line start by that pair alone.
 */
#include "stages/line_buffer.h"

namespace stages {

void LineBuffer::Load(std::string_view stored) {
  text_.clear();
  text_.reserve(stored.size() + stored.size() / 16);
  for (size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    if (c == '\r') {
      text_ += "\r\n";
      // The LF of a CR LF pair is skipped, or it would add a second break.
      if (i + 1 < stored.size() && stored[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      text_ += "\r\n";
    } else {
      text_ += c;
    }
  }
}

void LineBuffer::AppendLine(std::string_view line) {
  const bool atLineStart = text_.empty() || text_.ends_with("\r\n");
  if (!atLineStart) text_ += "\r\n";
  text_ += line;
  if (atLineStart) text_ += "\r\n";
}

}  // namespace stages
