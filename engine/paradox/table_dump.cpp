/*
 * Writes a Paradox table as text: a line of field descriptions, a record count, then one
 * tab-separated line per record. DumpTable opens the table read-only, reads rows by position into
 * one reused vector and hands each value to AppendValue, which looks at the field's stored type
 * first and at the value's own kind after that. With the stored flag set, field names and Alpha
 * and Memo text keep the table's own bytes; otherwise they are converted from its code page to
 * UTF-8.
 */
#include "engine/paradox/table_dump.h"

#include <cstdio>
#include <vector>

#include "engine/engine_error.h"

#include "engine/paradox/code_page.h"
#include "engine/paradox/field_codec.h"
#include "engine/paradox/paradox_table.h"

namespace engine::paradox {
namespace {

// Raw tabs and line breaks would split a value across columns or records. The backslash is doubled
// so that a literal backslash followed by t stays distinct from an escaped tab.
void AppendEscaped(std::string& line, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\r': line += "\\r"; break;
      case '\n': line += "\\n"; break;
      case '\0': line += "\\0"; break;
      default: line += c;
    }
  }
}

std::string FormatDate(const QDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
  return text;
}

std::string FormatTime(const QTime& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
  return text;
}

void AppendValue(std::string& line, const StoredField& field, const Value& value, int codePage, bool stored) {
  // Null must differ from empty text, which adds nothing to the line. A text value of backslash
  // and N comes out with two backslashes, so it cannot be mistaken for null.
  if (value.IsNull()) {
    line += "\\N";
    return;
  }
  switch (static_cast<StoredType>(field.typeCode)) {
    case StoredType::Alpha:
    case StoredType::Memo:
      AppendEscaped(line, stored ? value.text() : CodePageToUtf8(value.text(), codePage));
      return;
    case StoredType::Bcd:
      return;
    default:
      break;
  }
  char number[64];
  switch (value.kind()) {
    case Value::Kind::Text: AppendEscaped(line, value.text()); break;
    case Value::Kind::Integer: line += std::to_string(value.integer()); break;
    case Value::Kind::Float:
      // Fifteen significant digits hide binary rounding noise: 0.1 prints as 0.1, not
      // 0.10000000000000001.
      std::snprintf(number, sizeof number, "%.15g", value.floating());
      line += number;
      break;
    case Value::Kind::Logical: line += value.logical() ? "true" : "false"; break;
    case Value::Kind::Date: line += FormatDate(value.date()); break;
    case Value::Kind::Time: line += FormatTime(value.time()); break;
    case Value::Kind::DateTime:
      line += FormatDate(value.dateTime().date()) + " " + FormatTime(value.dateTime().time());
      break;
    case Value::Kind::Null: break;
  }
}

}  // namespace

void DumpTable(const std::string& dbPath, bool stored, std::ostream& out) {
  const auto table = ParadoxTable::Open(dbPath, ParadoxTable::Mode::ReadOnly);
  const std::vector<StoredField> fields = table->StoredFields();
  const int codePage = table->CodePage();
  std::string line = "#fields";
  for (const StoredField& field : fields) {
    line += '\t';
    line += stored ? field.name : CodePageToUtf8(field.name, codePage);
    line += ":" + std::to_string(field.typeCode) + ":" + std::to_string(field.length);
  }
  out << line << '\n' << "#records\t" << table->RowCount() << '\n';
  std::vector<Value> row;
  for (int64_t position = 0; position < table->RowCount(); ++position) {
    table->ReadStoredRow(position, row);
    line.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line += '\t';
      AppendValue(line, fields[i], row[i], codePage, stored);
    }
    line += '\n';
    out << line;
  }
}

}  // namespace engine::paradox
