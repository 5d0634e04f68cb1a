/*
 * Asks for one existing file through Qt's dialog, set up from a FileDialogSetup, and returns its
 * path or nothing.
 */
#include "app/window/file_chooser.h"

#include <QDir>
#include <QFileDialog>

namespace app {

QString DialogFilter(const FileDialogSetup& setup) {
  QString patterns = setup.filterPattern;
  const QString upper = setup.filterPattern.toUpper();
  // A pattern already in capitals is listed once.
  if (upper != setup.filterPattern) patterns += QLatin1Char(' ') + upper;
  return setup.filterLabel + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

std::optional<QString> QtFileChooser::ChooseFile(QWidget* parent, const FileDialogSetup& setup) {
  QFileDialog dialog(parent);
  dialog.setObjectName(setup.name);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(DialogFilter(setup));
  // A folder that does not exist is left out, and the dialog then opens where Qt chooses.
  if (QDir(setup.initialFolder).exists()) dialog.setDirectory(setup.initialFolder);
  if (!setup.defaultFileName.isEmpty()) dialog.selectFile(setup.defaultFileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

}  // namespace app
