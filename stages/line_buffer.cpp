#include "stages/line_buffer.h"

namespace stages {

void LineBuffer::Load(std::string_view stored) {
  text_.clear();
  LoadTo(text_, stored);
}

void LineBuffer::AppendLine(std::string_view line) { AppendLineTo(text_, line); }

void LoadTo(std::string& text, std::string_view stored) {
  // Growing a text already started is left to its own doubling: a reserve
  // of the exact size at each call would copy it whole every time.
  if (text.empty()) text.reserve(stored.size() + stored.size() / 16);
  // The text between line breaks is copied whole.
  for (size_t i = 0; i < stored.size();) {
    size_t lineBreak = i;
    while (lineBreak < stored.size() && stored[lineBreak] != '\r' && stored[lineBreak] != '\n') ++lineBreak;
    text.append(stored.substr(i, lineBreak - i));
    if (lineBreak == stored.size()) break;
    text += "\r\n";
    i = lineBreak + 1;
    if (stored[lineBreak] == '\r' && i < stored.size() && stored[i] == '\n') ++i;
  }
}

void AppendLineTo(std::string& text, std::string_view line) {
  const bool atLineStart = text.empty() || text.ends_with("\r\n");
  if (!atLineStart) text += "\r\n";
  text += line;
  if (atLineStart) text += "\r\n";
}

}  // namespace stages
