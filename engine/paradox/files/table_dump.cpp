/*
 * Renders a whole table into memory as text and sends it to the stream only once the table is
 * known not to have changed during the reading. Each attempt opens the table afresh, reads the
 * fields, then the rows, and asks the table whether it changed; a changed table gives no text, and
 * the loop pauses and starts again. An attempt that fails therefore leaves nothing in the output
 * stream.
 */
#include "engine/paradox/files/table_dump.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "engine/engine_error.h"

#include "engine/paradox/files/code_page.h"
#include "engine/paradox/files/field_codec.h"
#include "engine/paradox/files/paradox_errors.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/paradox/files/table_family.h"

namespace engine::paradox {
namespace {

// A table that an import is writing changes between nearly every two
// reads: after these attempts, the dump gives up with TableLocked.
constexpr int kReadAttempts = 30;
// The last attempt throws instead of pausing, so 30 attempts make 29 pauses, about 2.9 seconds
// besides the reading itself.
constexpr auto kPauseBetweenAttempts = std::chrono::milliseconds(100);

// Tabs and line ends are escaped to keep one row per line, and the backslash so that the result
// stays unambiguous: the text \N comes out as \\N, which differs from the \N of a null.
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
  if (value.IsNull()) {
    line += "\\N";
    return;
  }
  // These types are settled by field type first, because only their text goes through the table's
  // code page; text of another type is escaped as it is.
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
      // 15 digits hide the binary rounding: 0.1 prints as 0.1, where 17 digits would give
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

// The table as text, or nothing when a writer changed it while it was
// read (rows of two states, or a row read in the middle of its change).
std::optional<std::string> RenderBetweenTwoChanges(const std::string& dbPath, bool stored) {
  const auto table = ParadoxTable::Open(dbPath, ParadoxTable::Mode::ReadOnly);
  const std::vector<StoredField> fields = table->StoredFields();
  const int codePage = table->CodePage();
  std::string text = "#fields";
  for (const StoredField& field : fields) {
    text += '\t';
    text += stored ? field.name : CodePageToUtf8(field.name, codePage);
    text += ":" + std::to_string(field.typeCode) + ":" + std::to_string(field.length);
  }
  text += "\n#records\t" + std::to_string(table->RowCount()) + "\n";
  std::vector<Value> row;
  try {
    for (int64_t position = 0; position < table->RowCount(); ++position) {
      table->ReadStoredRow(position, row);
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += '\t';
        AppendValue(text, fields[i], row[i], codePage, stored);
      }
      text += '\n';
    }
  } catch (const EngineError&) {
    // An error met while the table was changing may come from the change itself, so the attempt is
    // dropped; in an unchanged table the error is real and goes up.
    if (table->ChangedSinceOpen()) return std::nullopt;
    throw;
  }
  if (table->ChangedSinceOpen()) return std::nullopt;
  return text;
}

}  // namespace

void DumpTable(const std::string& dbPath, bool stored, std::ostream& out) {
  for (int attempt = 1;; ++attempt) {
    try {
      if (const std::optional<std::string> text = RenderBetweenTwoChanges(dbPath, stored)) {
        out << *text;
        return;
      }
    } catch (const EngineError& error) {
      // Only a locked table is worth another attempt; on the last one its own error goes up.
      if (error.code() != EngineErrorCode::TableLocked || attempt == kReadAttempts) throw;
    }
    if (attempt == kReadAttempts) ThrowBeingWritten(TableFamily(dbPath).dbFileName());
    std::this_thread::sleep_for(kPauseBetweenAttempts);
  }
}

}  // namespace engine::paradox
