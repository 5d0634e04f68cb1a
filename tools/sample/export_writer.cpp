/*
 * Builds the records of an export file in memory and writes them out in blocks of about a
 * megabyte. Each field first passes through StartField, which puts the ";" before it unless it
 * opens the record, so none follows the last field. EndRecord ends the line, counts the record and
 * flushes a full buffer; the header line is not counted. Close has to follow the last record,
 * because the destructor releases the file without writing what is still buffered.
 */
#include "tools/sample/export_writer.h"

#include <QFile>
#include <charconv>

#include "platform/ansi_text.h"
#include "platform/errors.h"

namespace sample {
namespace {

constexpr size_t kBufferSize = 1 << 20;

[[noreturn]] void RaiseWriteError(const QString& path) {
  throw platform::FileError(platform::Ansi("Impossible d'écrire le fichier ") +
                            platform::QStringToAnsi(path));
}

}  // namespace

ExportWriter::ExportWriter(const QString& path) : path_(path) {
  file_ = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (file_ == nullptr) {
    throw platform::FileError(platform::Ansi("Impossible de créer le fichier ") +
                              platform::QStringToAnsi(path));
  }
  // The size is tested only at the end of a record, so the buffer can pass the limit by one
  // record. The extra 64 KB takes that without a new allocation.
  buffer_.reserve(kBufferSize + 64 * 1024);
}

ExportWriter::~ExportWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void ExportWriter::Header(std::initializer_list<std::string_view> columns) {
  for (std::string_view column : columns) Raw(column);
  buffer_ += "\r\n";
  atRecordStart_ = true;
}

void ExportWriter::StartField() {
  if (!atRecordStart_) buffer_ += ';';
  atRecordStart_ = false;
}

ExportWriter& ExportWriter::Number(int64_t value) {
  StartField();
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  buffer_.append(digits, result.ptr);
  return *this;
}

ExportWriter& ExportWriter::Text(std::string_view ansi) {
  StartField();
  if (ansi.empty()) return *this;
  buffer_ += '"';
  for (char c : ansi) {
    if (c == '"') buffer_ += '"';
    buffer_ += c;
  }
  buffer_ += '"';
  return *this;
}

ExportWriter& ExportWriter::Raw(std::string_view ansi) {
  StartField();
  buffer_ += ansi;
  return *this;
}

ExportWriter& ExportWriter::Empty() {
  StartField();
  return *this;
}

void ExportWriter::EndRecord() {
  buffer_ += "\r\n";
  atRecordStart_ = true;
  ++records_;
  FlushIfFull();
}

void ExportWriter::FlushIfFull() {
  if (buffer_.size() >= kBufferSize) Flush();
}

void ExportWriter::Flush() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    RaiseWriteError(path_);
  buffer_.clear();
}

void ExportWriter::Close() {
  if (file_ == nullptr) return;
  Flush();
  std::FILE* file = file_;
  // Cleared before fclose, so that when the error below is raised the destructor does not close
  // the file a second time.
  file_ = nullptr;
  if (std::fclose(file) != 0) RaiseWriteError(path_);
}

}  // namespace sample
