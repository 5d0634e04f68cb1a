// Writes one export file the way the source application's export does:
// Windows-1252 bytes, CR LF line ends, a header line of column names, fields
// separated by ";", text fields in double quotes with inner quotes doubled
// (so a text may hold ";" and line breaks), codes and dates unquoted.
//
//   ExportWriter out(path);
//   out.Header({"CODE PATIENT", "NOM"});
//   out.Number(12).Text("DUPONT").EndRecord();
//   out.Close();
//
// Writes go through a large buffer; nothing is flushed per line.
#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sample {

class ExportWriter {
 public:
  // Creates or replaces the file; raises platform::FileError when it cannot.
  explicit ExportWriter(const QString& path);
  ~ExportWriter();
  ExportWriter(const ExportWriter&) = delete;
  ExportWriter& operator=(const ExportWriter&) = delete;

  void Header(std::initializer_list<std::string_view> columns);

  ExportWriter& Number(int64_t value);
  // Quoted; an empty text writes an empty field. Line breaks must be CR LF.
  ExportWriter& Text(std::string_view ansi);
  // As it is, unquoted: dates, codes written as the source keeps them.
  ExportWriter& Raw(std::string_view ansi);
  ExportWriter& Empty();
  void EndRecord();

  int64_t Records() const { return records_; }

  // Writes what is buffered and closes; raises platform::FileError when the
  // file cannot be written completely.
  void Close();

 private:
  void StartField();
  void FlushIfFull();
  void Flush();

  QString path_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
  bool atRecordStart_ = true;
  int64_t records_ = 0;
};

}  // namespace sample
