/*
 * Converts one text at a time between UTF-8 paths, Windows-1252 text and Qt strings, keeping no
 * state.
 */
#include "platform/path_text.h"

#include "platform/ansi_text.h"

namespace platform {

std::string PathName(std::string_view ansiName) { return AnsiToUtf8(ansiName); }

std::string ShownPath(std::string_view path) { return Utf8ToAnsi(path); }

std::string PathFromQString(const QString& path) { return path.toStdString(); }

QString PathToQString(std::string_view path) {
  // The size is passed because a string_view need not end in a null byte.
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace platform
