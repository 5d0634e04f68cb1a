/*
 * Turns a run's state and its error message into a place in the export: the value that opens the
 * message is taken out of its quotes and looked for among the record's values to name the column.
 */
#include "app/run/failure_place.h"

#include <optional>
#include <string_view>

#include "platform/ansi_text.h"
#include "platform/path_parts.h"
#include "platform/path_text.h"
#include "platform/quoted_value.h"

namespace app {
namespace {

// The value a message quotes first ('value' ...), as QuotedValue wrote it:
// a cut value ends in "..." before its closing quote.
struct Quoted {
  std::string text;
  bool cut = false;
};

std::optional<Quoted> QuotedIn(const std::string& message) {
  if (message.empty() || message.front() != '\'') return std::nullopt;
  // The closing quote is the first one followed by a space, so an apostrophe inside L'HOPITAL does
  // not end the value.
  const size_t end = message.find("' ", 1);
  if (end == std::string::npos) return std::nullopt;
  Quoted quoted{message.substr(1, end - 1)};
  // Only a cut value is longer than the limit: the resize drops its trailing dots.
  if (quoted.text.size() > platform::kQuotedValueMaxLength) {
    quoted.text.resize(platform::kQuotedValueMaxLength);
    quoted.cut = true;
  }
  return quoted;
}

bool Holds(std::string_view value, const Quoted& quoted) {
  // A value that fits the limit exactly was never cut, so a match must be longer than the kept
  // start.
  if (quoted.cut) return value.size() > quoted.text.size() && value.substr(0, quoted.text.size()) == quoted.text;
  return value == quoted.text || platform::Trim(value) == quoted.text;
}

}  // namespace

std::string FailurePlace(const stages::RunContext& run, const std::string& message) {
  if (!run.ExportFile || !run.ExportFile->IsOpen() || run.ExportFile->RecordLine() == 0) return {};
  std::string place = platform::ShownPath(platform::FileNameOf(run.ExportFile->Path())) + ", ligne " +
                      std::to_string(run.ExportFile->RecordLine());
  const std::optional<Quoted> quoted = QuotedIn(message);
  if (!quoted) return place;
  // The first match wins: with 12 in columns 2 and 5, column 2 is named.
  for (size_t column = 0; column < run.RecordValues.size(); ++column) {
    if (!Holds(run.RecordValues[column], *quoted)) continue;
    place += ", colonne " + std::to_string(column + 1);
    if (column < run.HeaderFields.size()) place += " (" + run.HeaderFields[column] + ")";
    break;
  }
  return place;
}

}  // namespace app
