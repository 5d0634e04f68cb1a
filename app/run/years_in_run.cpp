/*
 * Counts dated records per year from two sources: the export's text files, where the year is cut
 * out of the date text, and the base's tables, read through a query. Both add to the maps of the
 * YearCounts they are given, so counting twice into the same one doubles its figures.
 */
#include "app/run/years_in_run.h"

#include <optional>
#include <vector>

#include "database/names.h"
#include "engine/query.h"
#include "exportfiles/export_file.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "stages/export_file_names.h"

namespace app {
namespace {

// The year of "dd/mm/yyyy..." (the export's dates), else 0.
int YearOf(const std::string& date) {
  // Only the two slashes and the four year digits are checked: "14/03/2019 09:30:00" gives 2019,
  // and so would "99/99/2019".
  if (date.size() < 10 || date[2] != '/' || date[5] != '/') return 0;
  int year = 0;
  for (size_t i = 6; i < 10; ++i) {
    if (date[i] < '0' || date[i] > '9') return 0;
    year = year * 10 + (date[i] - '0');
  }
  return year;
}

void CountFile(const std::string& exportFolder, const char* name, std::map<int, int64_t>& counts) {
  const std::optional<std::string> path = platform::FindFileIgnoringCase(platform::AddBackslash(exportFolder), name);
  if (!path) return;
  try {
    exportfiles::ExportFile file(*path);
    std::vector<std::string> header, values;
    file.ReadHeader(header);
    size_t column = 0;
    while (column < header.size() && platform::UpperLocale(header[column]) != "DATE") ++column;
    // Without a DATE column nothing is counted, not even under year 0.
    if (column == header.size()) return;
    while (!file.AtEnd()) {
      file.ReadExportRecord(values, header.size());
      // An empty record read at the very end is not a record; without this test it would add one
      // to year 0.
      if (values.empty() && file.AtEnd()) break;
      // A record too short to reach the DATE column counts under year 0.
      ++counts[YearOf(column < values.size() ? values[column] : std::string())];
    }
  } catch (const platform::Error&) {
    // The run told of a file it could not read; the report counts less.
  }
}

void CountColumn(engine::Query& query, const std::string& table, const std::string& field,
                 std::map<int, int64_t>& counts) {
  query.Close();
  query.SetRequestLive(false);
  query.SetSql("SELECT " + field + " FROM " + table);
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    const engine::Field& date = query.FieldByName(field);
    ++counts[date.IsNull() ? 0 : date.AsDateTime().date().year()];
  }
  query.Close();
}

}  // namespace

void CountExportYears(const std::string& exportFolder, YearCounts& years) {
  CountFile(exportFolder, stages::export_files::kConsultations, years.exportConsultations);
  CountFile(exportFolder, stages::export_files::kLetters, years.exportLetters);
}

void CountBaseYears(engine::Query& query, YearCounts& years) {
  namespace names = database::names;
  CountColumn(query, names::kMotconsu, names::kDateConsultation, years.baseConsultations);
  CountColumn(query, names::kLetters, names::kDateConsultationMixedCase, years.baseLetters);
  // Set last: if either reading raises, it stays as it was, even though some counts may already be
  // in the maps.
  years.baseRead = true;
}

}  // namespace app
