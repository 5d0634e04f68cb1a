#include "app/check/file_encoding.h"

#include <QByteArray>
#include <optional>

#include "platform/ansi_text.h"
#include "platform/whole_file.h"

namespace app {
namespace {

// The length of the UTF-8 multi-byte sequence starting at `at`, or nothing
// when the bytes there are not one.
std::optional<qsizetype> MultiByteSequenceAt(const QByteArray &bytes, qsizetype at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  qsizetype length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return std::nullopt;
  }
  if (at + length > bytes.size()) return std::nullopt;
  for (qsizetype i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(bytes[at + i]) & 0xC0) != 0x80) return std::nullopt;
  }
  return length;
}

// The line of the first multi-byte sequence when the whole text is valid
// UTF-8 holding at least one; nothing otherwise (plain ASCII, or a byte
// that only Windows-1252 explains).
std::optional<int> FirstUtf8Line(const QByteArray &bytes) {
  std::optional<int> first;
  int line = 1;
  for (qsizetype at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      if (byte == '\n') ++line;
      ++at;
      continue;
    }
    const std::optional<qsizetype> length = MultiByteSequenceAt(bytes, at);
    if (!length) return std::nullopt;
    if (!first) first = line;
    at += *length;
  }
  return first;
}

// Its byte-order mark, or a NUL in one of the header's first two bytes,
// which no export's column name begins with.
bool IsUtf16(const QByteArray &bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return true;
  return bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0');
}

ExportProblem Utf8Error(const QString &fileName, int line, const QString &why) {
  return {ExportProblem::Severity::Error,
          fileName,
          ExportProblem::Place::Line,
          line,
          QString(),
          why + QStringLiteral(" : les lettres accentuées seraient importées "
                               "déformées. Exportez de "
                               "nouveau ce fichier en Windows-1252 (ANSI).")};
}

}  // namespace

bool CheckFileEncoding(const std::string &path, const QString &fileName, ExportProblems &problems) {
  std::string content;
  if (platform::ReadWholeFile(path, content) != 0) return false;  // the record checks report it
  // A view of the content, not a second copy of the whole file.
  const QByteArray bytes = QByteArray::fromRawData(content.data(), static_cast<qsizetype>(content.size()));
  if (IsUtf16(bytes)) {
    problems.push_back(Utf8Error(fileName, 1, QStringLiteral("le fichier est écrit en UTF-16")));
  } else if (bytes.startsWith("\xEF\xBB\xBF")) {
    problems.push_back(Utf8Error(fileName, 1,
                                 QStringLiteral("le fichier commence par la marque d'ordre "
                                                "des octets de l'UTF-8")));
  } else if (const std::optional<int> line = FirstUtf8Line(bytes)) {
    problems.push_back(Utf8Error(fileName, *line, QStringLiteral("le fichier est écrit en UTF-8")));
  } else {
    return false;
  }
  return true;
}

}  // namespace app
