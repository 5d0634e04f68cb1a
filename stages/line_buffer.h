// The line buffer (Memo2) in which stages assemble multi-line memo texts.
//
//   LineBuffer memo;
//   memo.Load(field.AsString());   // line breaks become CR LF
//   memo.AppendLine(detail);       // on a new line of its own
//   field.SetString(memo.Text());
//
// Text is Windows-1252 bytes; CR is byte 13 and LF byte 10.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace stages {

class LineBuffer {
 public:
  // The text becomes empty.
  void Clear() { text_.clear(); }
  // The text becomes `stored` with every line break (CR LF, CR alone or LF
  // alone) written as CR LF. A null value is loaded as an empty text.
  void Load(std::string_view stored);
  // Adds `line` as a line of its own: buffer + line + CR LF when the buffer
  // is empty or ends with CR LF, buffer + CR LF + line otherwise. `line` is
  // added unchanged (a CR inside it stays a CR alone).
  void AppendLine(std::string_view line);
  const std::string& Text() const { return text_; }
  // The whole text, taken: the buffer is empty after it.
  std::string TakeText() { return std::exchange(text_, std::string()); }

 private:
  std::string text_;
};

// What Load and AppendLine do, on a text of the caller's: LoadTo appends
// `stored` with its line breaks written as CR LF; AppendLineTo adds `line`
// as a line of its own.
void LoadTo(std::string& text, std::string_view stored);
void AppendLineTo(std::string& text, std::string_view line);

}  // namespace stages
