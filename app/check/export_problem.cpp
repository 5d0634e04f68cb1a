/*
 * Turns a problem into one line of French text, leaving out the parts that do not apply.
 */
#include "app/check/export_problem.h"

namespace app {

QString FormatProblem(const ExportProblem &problem) {
  QString text = problem.severity == ExportProblem::Severity::Error ? QStringLiteral("Erreur : ")
                                                                    : QStringLiteral("Avertissement : ");
  text += problem.file;
  // Place::File matches neither branch, so a number stored with it is not shown.
  if (problem.place == ExportProblem::Place::Record) {
    text += QStringLiteral(", enregistrement %1").arg(problem.number);
  } else if (problem.place == ExportProblem::Place::Line) {
    text += QStringLiteral(", ligne %1").arg(problem.number);
  }
  if (!problem.column.isEmpty()) text += QStringLiteral(", colonne ") + problem.column;
  return text + QStringLiteral(" : ") + problem.message;
}

}  // namespace app
