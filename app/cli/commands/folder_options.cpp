/*
 * Defines the folder options once, so that the commands sharing them use the same names and help
 * texts. Each function hands out a reference to one lasting object, and LettersFolderOf reads the
 * parser through the same option.
 */
#include "app/cli/commands/folder_options.h"

#include "app/cli/commands/command.h"
#include "app/cli/commands/command_arguments.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace app {

const QCommandLineOption& ExportFolderOption() {
  // A static local is built at the first call, so a namespace-scope constant of another source
  // file can be initialised from it, whatever order the files are initialised in.
  static const QCommandLineOption option(
      QStringLiteral("export"), QStringLiteral("le dossier des fichiers textes exportés (« A partir de »)"),
      QStringLiteral("DOSSIER"));
  return option;
}

const QCommandLineOption& LettersFolderOption() {
  static const QCommandLineOption option(QStringLiteral("letters"),
                                         QStringLiteral("le dossier principal des courriers (« Courrier ») ;\n"
                                                        "par défaut DOSSIER-EXPORT/Courrier"),
                                         QStringLiteral("DOSSIER"));
  return option;
}

const QCommandLineOption& BaseFolderOption() {
  static const QCommandLineOption option(
      QStringLiteral("base"), QStringLiteral("le dossier de la base de données de destination (« Dans »)"),
      QStringLiteral("DOSSIER"));
  return option;
}

std::string LettersFolderOf(const QCommandLineParser& parser, const std::string& exportFolder) {
  const QString given = parser.value(LettersFolderOption());
  // value() is empty both when --letters is absent and when it is given as "--letters=", so both
  // take the default.
  if (given.isEmpty()) return platform::AddBackslash(exportFolder) + "Courrier";
  return platform::PathFromQString(given);
}

}  // namespace app
