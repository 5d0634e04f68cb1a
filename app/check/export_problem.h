// One thing found wrong in an export by `qnimport check`: where it stands
// (file, record or line, column) and what a run would do with it.
#pragma once

#include <QString>
#include <vector>

namespace app {

struct ExportProblem {
  enum class Severity {
    Error,    // a run would stop on it
    Warning,  // a run would skip the record
  };
  // Where `number` counts from the file's first line.
  enum class Place {
    File,    // the file as a whole: no number
    Record,  // the number of the record after the header, from 1
    Line,    // the physical line, header included, from 1
  };

  Severity severity = Severity::Error;
  QString file;
  Place place = Place::File;
  int number = 0;
  QString column;  // empty when no column is concerned
  QString message;
};

// "Erreur : GLB PATIENT.txt, enregistrement 12, colonne CODE PATIENT :
// <message>"
QString FormatProblem(const ExportProblem &problem);

using ExportProblems = std::vector<ExportProblem>;

}  // namespace app
