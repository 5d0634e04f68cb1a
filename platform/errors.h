// The error types of the system. Failures are raised, not returned.
//
// Every message is text in the system's ANSI character set (Windows-1252),
// like every other text inside the program; the window and the terminal
// convert it to UTF-8 when they show it. Messages shown to the user are
// French.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Base of every error the program raises on purpose.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that does not read as the number, date or other value asked for.
class ConversionError : public Error {
 public:
  using Error::Error;
};

// A file or folder that cannot be opened, read, written, created or removed.
class FileError : public Error {
 public:
  using Error::Error;
};

// A position asked of a list that does not hold it, for example the value of
// a column in a record that has fewer values. The message follows the list
// index error of the system: "Index de liste hors limites (<index>)".
class ListIndexError : public Error {
 public:
  using Error::Error;
};

}  // namespace platform
