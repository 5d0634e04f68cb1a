/*
 * Reads an export file from its header to its end and hands each record to the caller's function,
 * turning a missing or unreadable file into a problem.
 */
#include "app/check/export_records.h"

#include "app/run/required_export_files.h"
#include "exportfiles/export_file.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace app {
namespace {

// A file outside the required list gets the general sentence.
QString MissingMessage(const std::string &fileName) {
  for (const RequiredExportFile &file : RequiredExportFiles()) {
    if (file.name == fileName) return platform::AnsiToQString(file.missingMessage) + '.';
  }
  return QStringLiteral("le fichier n'existe pas.");
}

ExportProblem FileProblem(const std::string &fileName, const QString &message) {
  return {ExportProblem::Severity::Error,
          platform::AnsiToQString(fileName),
          ExportProblem::Place::File,
          0,
          QString(),
          message};
}

}  // namespace

bool ForEachRecord(const std::string &exportFolder, const std::string &fileName, RecordReading reading,
                   ExportProblems &problems, const std::function<void(const ExportRecord &)> &visit) {
  const std::string folder = platform::AddBackslash(exportFolder);
  if (!platform::FindFileIgnoringCase(folder, fileName)) {
    problems.push_back(FileProblem(fileName, MissingMessage(fileName)));
    return false;
  }
  try {
    exportfiles::ExportFile file(folder + fileName);
    std::vector<std::string> header;
    std::vector<std::string> values;
    file.ReadHeader(header);
    int number = 0;
    while (!file.AtEnd()) {
      if (reading == RecordReading::Joined) {
        file.ReadExportRecord(values, header.size());
        // Blank lines that end the file hold no record.
        if (values.empty() && file.AtEnd()) break;
      } else {
        file.ReadSingleLineRecord(values);
      }
      // The record only refers to `header` and `values`, and the next turn refills `values`: a
      // visitor must copy what it wants to keep.
      visit({++number, header, values});
    }
  } catch (const platform::FileError &error) {
    // Records visited before the failure stay visited, so problems they added remain ahead of this
    // one. Exceptions of other types pass through to the caller.
    problems.push_back(FileProblem(
        fileName, QStringLiteral("le fichier ne peut pas être lu (%1). Vérifiez ses droits d'accès.")
                      .arg(platform::AnsiToQString(error.what()))));
    return false;
  }
  return true;
}

}  // namespace app
