/*
 * Holds a settings file as lines with their own line ends, so that saving gives back untouched
 * lines byte for byte. The constructor splits the file once; each lookup parses the lines anew,
 * FindSection giving the range in which FindKey searches. WriteString changes the lines and then
 * has Save write them all. A read error is remembered: lookups then find nothing, while
 * RequireReadable and Save raise it.
 */
#include "platform/settings_file.h"

#include <errno.h>

#include <climits>

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/path_text.h"
#include "platform/whole_file.h"

namespace platform {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperLocale(a) == UpperLocale(b);
}

// The section name of a line "[name]", or false when the line is no header.
bool ParseSectionHeader(std::string_view line, std::string& name) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return false;
  const size_t close = trimmed.find(']');
  // A header without ']' runs to the end of the line, and text after ']' is dropped: "[Main" and
  // "[Main] x" both name "Main".
  name = Trim(std::string_view(trimmed).substr(1, close == std::string::npos ? std::string::npos
                                                                             : close - 1));
  return true;
}

// The key and value of a line "key=value", or false when the line holds none.
bool ParseKeyLine(std::string_view line, std::string& key, std::string& value) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';') return false;
  // The first '=' separates, so "Filter=a=b" has the value "a=b". A header such as "[a=b]" would
  // pass here as well; callers give only lines from inside a Span, which holds no headers.
  const size_t equals = trimmed.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  key = Trim(std::string_view(trimmed).substr(0, equals));
  value = Trim(std::string_view(trimmed).substr(equals + 1));
  return !key.empty();
}

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {
  std::string content;
  const int error = ReadWholeFile(path_, content);
  // A missing file is no error, so readError_ stays 0 and a later write may create it.
  if (error == ENOENT || error == ENOTDIR) return;
  if (error != 0) {
    readError_ = error;
    return;
  }
  size_t start = 0;
  // "A=1\r\nB=2" gives "A=1" ending in "\r\n", then "B=2" with no ending. Content that ends in a
  // line end adds no empty last line.
  while (start < content.size()) {
    const size_t lf = content.find('\n', start);
    const size_t end = lf == std::string::npos ? content.size() : lf;
    Line line;
    size_t textEnd = end;
    if (lf != std::string::npos) {
      // The test on end keeps an empty line from looking at the byte before its start.
      const bool crlf = end > start && content[end - 1] == '\r';
      if (crlf) --textEnd;
      line.ending = crlf ? "\r\n" : "\n";
    }
    line.text.assign(content, start, textEnd - start);
    lines_.push_back(std::move(line));
    start = lf == std::string::npos ? content.size() : lf + 1;
  }
  // The first line end found serves for new lines, also in a file that mixes them; a file without
  // any keeps the default.
  for (const Line& line : lines_) {
    if (!line.ending.empty()) {
      newLine_ = line.ending;
      break;
    }
  }
}

bool SettingsFile::FindSection(std::string_view section, Span& span) const {
  std::string name;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!ParseSectionHeader(lines_[i].text, name) || !SameName(name, section)) continue;
    // The section runs to the next header or the end of the file; begin equals end when it is
    // empty.
    size_t end = i + 1;
    while (end < lines_.size() && !ParseSectionHeader(lines_[end].text, name)) ++end;
    span = {i + 1, end};
    return true;
  }
  return false;
}

bool SettingsFile::FindKey(const Span& span, std::string_view key, size_t& lineIndex) const {
  std::string lineKey, value;
  for (size_t i = span.begin; i < span.end; ++i) {
    if (ParseKeyLine(lines_[i].text, lineKey, value) && SameName(lineKey, key)) {
      lineIndex = i;
      return true;
    }
  }
  return false;
}

std::string SettingsFile::ReadString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const {
  Span span{};
  size_t index = 0;
  if (!FindSection(section, span) || !FindKey(span, key, index)) return std::string(defaultValue);
  std::string lineKey, value;
  // FindKey gives only the index, so the line is parsed again. A key with nothing after '=' is
  // present and gives an empty text, not the default.
  ParseKeyLine(lines_[index].text, lineKey, value);
  return value;
}

int SettingsFile::ReadInteger(std::string_view section, std::string_view key,
                              int defaultValue) const {
  int64_t value = 0;
  // The range is checked before the cast: 3000000000 fits int64_t but not a 32-bit int, and gives
  // the default.
  if (!TryTextToInteger(ReadString(section, key, ""), value) || value < INT_MIN ||
      value > INT_MAX) {
    return defaultValue;
  }
  return static_cast<int>(value);
}

std::vector<std::string> SettingsFile::SectionKeys(std::string_view section) const {
  std::vector<std::string> keys;
  Span span{};
  if (!FindSection(section, span)) return keys;
  std::string key, value;
  for (size_t i = span.begin; i < span.end; ++i) {
    if (!ParseKeyLine(lines_[i].text, key, value)) continue;
    bool seen = false;
    // Compared without letter case, so "Name" followed by "NAME" is listed once, as "Name".
    for (const std::string& known : keys) seen = seen || SameName(known, key);
    if (!seen) keys.push_back(key);
  }
  return keys;
}

bool SettingsFile::SectionExists(std::string_view section) const {
  Span span{};
  return FindSection(section, span);
}

void SettingsFile::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  const std::string text = std::string(key) + "=" + std::string(value);
  Span span{};
  size_t index = 0;
  if (!FindSection(section, span)) {
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), text);
  } else if (FindKey(span, key, index)) {
    std::string lineKey, oldValue;
    ParseKeyLine(lines_[index].text, lineKey, oldValue);
    // The key keeps the file's spelling and the line its ending, but blanks around them go: "
    // Name = x" set to y becomes "Name=y".
    lines_[index].text = lineKey + "=" + std::string(value);
  } else {
    // After the section's last line that is not blank.
    size_t insertAt = span.end;
    while (insertAt > span.begin && Trim(lines_[insertAt - 1].text).empty()) --insertAt;
    // Blank lines that separate this section from the next stay below the new key.
    InsertLine(insertAt, text);
  }
  Save();
}

void SettingsFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, IntegerToText(value));
}

void SettingsFile::InsertLine(size_t index, std::string text) {
  // A last line without an ending gets one first, or "A=1" and a new "B=2" would be saved as
  // "A=1B=2".
  if (index > 0 && lines_[index - 1].ending.empty()) lines_[index - 1].ending = newLine_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(text), newLine_});
}

void SettingsFile::RequireReadable() const {
  if (readError_ == 0) return;
  throw FileError(Ansi("Le fichier de réglages ") + ShownPath(path_) + Ansi(" n'a pas pu être lu (") +
                  IoErrorText(readError_) + Ansi(") : vérifiez qu'il est lisible, puis recommencez."));
}

void SettingsFile::Save() const {
  // Tested before anything is written, as lines_ holds none of the settings of a file that could
  // not be read.
  if (readError_ != 0) {
    throw FileError(Ansi("Le fichier de réglages ") + ShownPath(path_) + Ansi(" n'a pas pu être lu (") +
                    IoErrorText(readError_) +
                    Ansi(") : il n'est pas réécrit, pour ne pas perdre les réglages qu'il contient. Vérifiez "
                         "qu'il est lisible, puis recommencez."));
  }
  std::string content;
  // Each line brings its own ending, so none is added between them.
  for (const Line& line : lines_) content += line.text + line.ending;
  if (const int error = ReplaceWholeFile(path_, content)) {
    throw FileError(Ansi("Impossible d'écrire le fichier ") + ShownPath(path_) + " : " + IoErrorText(error));
  }
}

}  // namespace platform
