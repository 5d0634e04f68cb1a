/*
 * Creates an empty destination base, with its tables either in Paradox files or on an SQL server.
 * Run refuses argument combinations that make no sense before anything is created, fills an
 * InitBaseOptions and leaves the work to base::InitBase. Success prints where the base is; a
 * platform::Error prints its text and gives exit status 1.
 */
#include "app/cli/commands/init_base_command.h"

#include <QCommandLineParser>

#include "app/cli/commands/command_arguments.h"
#include "app/cli/commands/command_help.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "tools/base/init_base.h"

namespace app {
namespace {

const QCommandLineOption kAlias(QStringLiteral("alias"),
                                QStringLiteral("tables sur le serveur SQL de l'alias NOM de la configuration du moteur\n"
                                               "(le dossier ne garde que GRAVOTIK.VER, EDITOR.INI et Letters)"),
                                QStringLiteral("NOM"));
const QCommandLineOption kAnsi(QStringLiteral("ansi"),
                               QStringLiteral("tables Paradox en page de code 1252 plutôt que 437 (sans --alias)"));
const QCommandLineOption kWithoutOptionalFields(
    QStringLiteral("without-optional-fields"),
    QStringLiteral("sans TELEPHONE_PORTABLE, NOM_DE_JEUNE_FILLE ni ANCIEN_NUMERO_DE_DOSSIER"));

// Used by both Run and Help, so the options parsed and the options described stay the same.
QList<QCommandLineOption> Options() { return {kAlias, kAnsi, kWithoutOptionalFields}; }

}  // namespace

QString InitBaseCommand::Summary() const { return QStringLiteral("crée une base vide"); }

CommandHelp InitBaseCommand::Help() const {
  CommandHelp help;
  help.name = Name();
  help.synopsis = QStringLiteral("DOSSIER [--alias NOM] [--ansi] [--without-optional-fields]");
  help.description = QStringLiteral(
      "Crée une base de destination vide dans DOSSIER (créé au besoin ; il ne doit pas\n"
      "déjà en contenir une) : ses tables Paradox et leurs lignes initiales, ou, avec\n"
      "--alias, les mêmes tables sur le serveur SQL de l'alias. DOSSIER reçoit aussi\n"
      "GRAVOTIK.VER, EDITOR.INI et le dossier des courriers Letters.");
  help.options = Options();
  help.exitCodes = QStringLiteral(
      "0 base créée, 1 base impossible à créer (la raison est écrite sur la sortie\n"
      "d'erreur), 2 erreur d'utilisation.");
  return help;
}

int InitBaseCommand::Run(const QStringList& arguments) {
  QCommandLineParser parser;
  if (const auto exit = ParseCommandArguments(*this, parser, Options(), arguments)) return *exit;
  const QStringList folders = parser.positionalArguments();
  // Exactly one folder: an unquoted space in its name would split it in two words and is refused
  // here, instead of a base being created under half the name.
  if (folders.size() != 1 || folders.first().isEmpty()) {
    return UsageError(*this, QStringLiteral("un seul DOSSIER est attendu"));
  }
  // "--alias=" parses without error but gives an empty name. An empty alias stands for no alias
  // further down, so without this test the user would silently get Paradox tables instead of SQL
  // ones.
  if (parser.isSet(kAlias) && parser.value(kAlias).isEmpty()) {
    return UsageError(*this, QStringLiteral("--alias attend un nom"));
  }
  // --ansi chooses the code page of Paradox table files, which an SQL base does not have; the pair
  // is refused rather than one option being ignored.
  if (parser.isSet(kAlias) && parser.isSet(kAnsi)) {
    return UsageError(*this, QStringLiteral("--ansi ne vaut que pour une base Paradox, sans --alias"));
  }
  base::InitBaseOptions options;
  options.folder = platform::AddBackslash(platform::PathFromQString(folders.first()));
  // Without --alias the value is empty, and the alias stays empty too, the mark of a Paradox base.
  options.alias = platform::QStringToAnsi(parser.value(kAlias));
  options.ansi = parser.isSet(kAnsi);
  // The option says what to leave out and the field says what to include, hence the negation: the
  // optional patient fields are there by default.
  options.schema.optionalPatientFields = !parser.isSet(kWithoutOptionalFields);
  try {
    base::InitBase(options);
  } catch (const platform::Error& error) {
    PrintError(QStringLiteral("Erreur : %1\n").arg(platform::AnsiToQString(error.what())));
    return kExitFailed;
  }
  // Shows the folder as it was passed to InitBase, after AddBackslash, not the word typed by the
  // user.
  QString where = platform::PathToQString(options.folder);
  if (!options.alias.empty()) {
    where += QStringLiteral(" (tables sur l'alias %1)").arg(platform::AnsiToQString(options.alias));
  }
  PrintOut(QStringLiteral("Base créée dans %1\n").arg(where));
  return kExitDone;
}

}  // namespace app
