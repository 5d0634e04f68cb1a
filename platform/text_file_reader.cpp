/*
 * Serves lines from one fixed buffer that Fill() reloads only once every byte in it is consumed.
 * The end tests and ReadLine() all go through Fill(), so they share position_ and length_ and may
 * be called in any order. System error numbers become FileError in one place, for opening and
 * reading alike.
 */
#include "platform/text_file_reader.h"

#include <errno.h>

#include <cstring>

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/path_text.h"

namespace platform {

namespace {

constexpr char kCtrlZ = 26;

[[noreturn]] void RaiseFileError(int error, const std::string& path) {
  std::string message;
  if (error == ENOENT || error == ENOTDIR) {
    message = "Fichier introuvable";
  } else if (error == EACCES || error == EPERM || error == EISDIR) {
    message = Ansi("Accès au fichier refusé");
  } else {
    message = "Erreur E/S " + std::to_string(error);
  }
  throw FileError(message + " : " + ShownPath(path));
}

}  // namespace

// A size of 0 becomes 1, since a read of no bytes would pass for the end of the file.
TextFileReader::TextFileReader(std::string path, size_t bufferSize)
    : path_(std::move(path)),
      bufferSize_(bufferSize > 0 ? bufferSize : 1),
      buffer_(new char[bufferSize_]) {
  int error = 0;
  file_ = Env::Current().Open(path_, OpenMode::Read, error);
  if (!file_) RaiseFileError(error, path_);
}

TextFileReader::~TextFileReader() { Close(); }

// Emptying the window drops unread bytes too, so Fill() reaches its test of file_ and answers
// false.
void TextFileReader::Close() {
  file_.reset();
  position_ = length_ = 0;
}

bool TextFileReader::Fill() {
  if (position_ < length_) return true;
  if (!file_) return false;
  size_t count = 0;
  if (const int error = file_->ReadAt(offset_, buffer_.get(), bufferSize_, count)) RaiseFileError(error, path_);
  offset_ += static_cast<int64_t>(count);
  position_ = 0;
  length_ = count;
  return count > 0;
}

bool TextFileReader::AtPhysicalEnd() { return !Fill(); }

// Fill() must come first: it makes buffer_[position_] a valid byte.
bool TextFileReader::AtEof() { return !Fill() || buffer_[position_] == kCtrlZ; }

void TextFileReader::AppendWithoutCarriageReturns(const char* begin, const char* end,
                                                  std::string& line) {
  while (begin < end) {
    const char* cr = static_cast<const char*>(std::memchr(begin, '\r', end - begin));
    const char* stop = cr ? cr : end;
    line.append(begin, stop);
    begin = cr ? cr + 1 : end;
  }
}

bool TextFileReader::ReadLine(std::string& line) {
  line.clear();
  if (!Fill()) return false;
  bool skipping = false;  // after a Ctrl-Z: the rest of the line is skipped
  // A line may span several loads: with a buffer of 4, "abcdef" gives "abcd", then "ef" is
  // appended on the next turn.
  while (Fill()) {
    const char* begin = buffer_.get() + position_;
    const char* end = buffer_.get() + length_;
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
    const char* stop = lf ? lf : end;
    if (!skipping) {
      // The search stops at the LF, so a Ctrl-Z in the following line does not cut this one.
      const char* ctrlZ = static_cast<const char*>(std::memchr(begin, kCtrlZ, stop - begin));
      AppendWithoutCarriageReturns(begin, ctrlZ ? ctrlZ : stop, line);
      skipping = ctrlZ != nullptr;
    }
    position_ = static_cast<size_t>((lf ? lf + 1 : end) - buffer_.get());
    if (lf) break;
  }
  // Also reached by a last line without LF, and by an empty line.
  return true;
}

}  // namespace platform
