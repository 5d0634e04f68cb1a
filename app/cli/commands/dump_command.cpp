/*
 * Prints one Paradox table on the standard output. Run accepts exactly one path, turns away what
 * exists but is not a regular file, then lets DumpTable write straight to std::cout. A
 * platform::Error from there becomes a message on the error stream and exit status 1.
 */
#include "app/cli/commands/dump_command.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <iostream>

#include "app/cli/commands/command_arguments.h"
#include "app/cli/commands/command_help.h"
#include "engine/paradox/files/table_dump.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/path_text.h"

namespace app {
namespace {

// Shared by Help, which describes it, and Run, which parses it and tests it.
const QCommandLineOption kRaw(QStringLiteral("raw"),
                              QStringLiteral("textes et noms de champs tels que stockés, dans la page de code\n"
                                             "de la table, plutôt qu'en UTF-8"));

}  // namespace

QString DumpCommand::Summary() const { return QStringLiteral("affiche le contenu d'une table Paradox"); }

CommandHelp DumpCommand::Help() const {
  CommandHelp help;
  help.name = Name();
  help.synopsis = QStringLiteral("[--raw] TABLE.DB");
  help.description = QStringLiteral(
      "Affiche une table Paradox en texte : la ligne #fields (nom:type:longueur de chaque\n"
      "champ), la ligne #records (le nombre de lignes), puis une ligne par ligne de la\n"
      "table, les champs séparés par des tabulations, \\N pour un champ vide.");
  help.options = {kRaw};
  help.exitCodes = QStringLiteral(
      "0 table affichée, 1 table illisible (la raison est écrite sur la sortie\n"
      "d'erreur), 2 erreur d'utilisation.");
  return help;
}

int DumpCommand::Run(const QStringList& arguments) {
  QCommandLineParser parser;
  if (const auto exit = ParseCommandArguments(*this, parser, {kRaw}, arguments)) return *exit;
  const QStringList tables = parser.positionalArguments();
  // An empty word, as from an unset shell variable in quotes, is refused like a missing table.
  if (tables.size() != 1 || tables.first().isEmpty()) {
    return UsageError(*this, QStringLiteral("une seule TABLE.DB est attendue"));
  }
  // A FIFO, a device or a folder would be read forever or not at all: only
  // a regular file is a table.
  const QFileInfo table(tables.first());
  // A path that does not exist passes this test and goes on to DumpTable; the refusal here is for
  // folders, FIFOs and devices.
  if (table.exists() && !table.isFile()) {
    PrintError(QStringLiteral("Erreur : %1 n'est pas un fichier ordinaire : ce n'est pas une table Paradox.\n")
                   .arg(tables.first()));
    return kExitFailed;
  }
  try {
    engine::paradox::DumpTable(platform::PathFromQString(tables.first()), parser.isSet(kRaw), std::cout);
    std::cout.flush();
    return kExitDone;
  } catch (const platform::Error& error) {
    // Rows may already be in the stream when the error is thrown. Flushing first puts them out
    // ahead of the message when both streams reach the same terminal.
    std::cout.flush();
    // The error's text is in the ANSI code page; it goes through QString so that PrintError can
    // write it as UTF-8.
    PrintError(platform::AnsiToQString(error.what()) + QLatin1Char('\n'));
    return kExitFailed;
  }
}

}  // namespace app
