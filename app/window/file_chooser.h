// How the window asks the user for a file: one of its three open dialogs.
// Tests answer through a scripted chooser instead of a real dialog.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace app {

// An open dialog as the window designs it.
struct FileDialogSetup {
  QString name;             // "OpenDialog1"...
  QString filterLabel;      // "Fichiers texte"
  QString filterPattern;    // "*.txt"
  QString defaultFileName;  // may be empty
  QString initialFolder;
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The path of the file the user confirmed, or nothing when cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* parent, const FileDialogSetup& setup) = 0;
};

// Qt's own file dialog. Names from Windows may differ in letter case from
// the pattern (GRAVOTIK.VER for "*.ver"): both cases are offered.
class QtFileChooser : public FileChooser {
 public:
  std::optional<QString> ChooseFile(QWidget* parent, const FileDialogSetup& setup) override;
};

// The filter line of a dialog: "Base Velorin (*.ver *.VER)".
QString DialogFilter(const FileDialogSetup& setup);

}  // namespace app
