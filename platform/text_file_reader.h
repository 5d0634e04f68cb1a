// Reading a text file line by line through a buffer, never the whole file in
// memory, with the line rules of the system's text files:
//
// - a line ends at a line feed (LF); a carriage return (CR) before the LF
//   belongs to the line end, and a CR anywhere else is dropped while the line
//   goes on;
// - a Ctrl-Z (code 26) ends the line it stands in; the rest of that line, up
//   to its LF, is skipped;
// - a Ctrl-Z standing where the next line would begin counts as the end of
//   the file for AtEof();
// - lines have no length limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class EnvFile;

class TextFileReader {
 public:
  static constexpr size_t kDefaultBufferSize = 256 * 1024;

  // Opens the file. Raises FileError with "Fichier introuvable",
  // "Accès au fichier refusé" or "Erreur E/S <number>", then " : " and the path.
  // Tests pass a tiny buffer to put line ends across its edges.
  explicit TextFileReader(std::string path, size_t bufferSize = kDefaultBufferSize);
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  const std::string& Path() const { return path_; }

  // True at the end of the file, or when a Ctrl-Z is the next character.
  bool AtEof();
  // True when no character is left, a Ctrl-Z or not.
  bool AtPhysicalEnd();

  // Reads the next line into `line`, without its line end. False, with an
  // empty line, when no character is left. A read failure raises FileError
  // "Erreur E/S <number> : <path>".
  bool ReadLine(std::string& line);

  // Releases the file; the reader then stands at its end.
  void Close();

 private:
  bool Fill();  // false at the end of the file
  void AppendWithoutCarriageReturns(const char* begin, const char* end, std::string& line);

  std::string path_;
  std::unique_ptr<EnvFile> file_;
  int64_t offset_ = 0;  // of the buffer's end in the file
  size_t bufferSize_;
  std::unique_ptr<char[]> buffer_;
  size_t position_ = 0;
  size_t length_ = 0;
};

}  // namespace platform
