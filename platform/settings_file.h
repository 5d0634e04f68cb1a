// A sectioned settings file ("INI" file) read and written by the rules of
// Windows profile files:
//
//   [Section]
//   Key=Value
//   ; a comment
//
// Sections and keys are compared without regard to letter case (accented
// letters of Windows-1252 included); blanks and control characters around
// section names, keys and values are ignored. When a section or a key occurs
// twice, the first one counts. A line that is neither a section, a comment
// nor a key=value pair is kept and ignored. Text is Windows-1252 bytes, read
// and written as they are.
//
// The file is read once, when the object is made; a missing or unreadable
// file reads as an empty one. Every write goes to disk at once, replacing the
// file as a whole in one step, and keeps every other line as it was (line
// ends included). A file that exists but could not be read is never
// written: its settings would be lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SettingsFile {
 public:
  explicit SettingsFile(std::string path);

  const std::string& Path() const { return path_; }

  // The value of the key, or `defaultValue` when the section or key is absent.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // The value as a whole number (see number_text.h); `defaultValue` when it
  // is absent, is no whole number or does not fit an int.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // The keys of the section as written in the file, in file order, each once.
  std::vector<std::string> SectionKeys(std::string_view section) const;
  bool SectionExists(std::string_view section) const;
  // Raises FileError naming the file when it is there but could not be
  // read: for a caller to which its settings are not optional.
  void RequireReadable() const;

  // Sets the key's value: the key's line is rewritten in place, or a new line
  // is added at the end of the section, or the section is added at the end of
  // the file. Creates the file when it does not exist. Raises FileError when
  // the file cannot be written, or could not be read when the object was
  // made (the file then stays as it is).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);

 private:
  struct Line {
    std::string text;    // without its line end
    std::string ending;  // "\r\n", "\n" or "" for a last line without one
  };
  struct Span {
    size_t begin;  // first line after the section's header
    size_t end;    // one past the section's last line
  };

  bool FindSection(std::string_view section, Span& span) const;
  bool FindKey(const Span& span, std::string_view key, size_t& lineIndex) const;
  void InsertLine(size_t index, std::string text);
  void Save() const;

  std::string path_;
  std::vector<Line> lines_;
  std::string newLine_ = "\r\n";  // the line end of new lines: the file's own
  int readError_ = 0;            // why an existing file could not be read
};

}  // namespace platform
