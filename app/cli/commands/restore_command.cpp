/*
 * Puts a Paradox base back from a backup folder: the arguments are checked, the backup is chosen,
 * and both paths go to RestoreBase, which does the work on the files. Each refusal before that
 * call leaves the base as it was. A platform::Error thrown during the restoration becomes a
 * message on the error stream and a failed exit status, so callers of Run see a status and not
 * that exception.
 */
#include "app/cli/commands/restore_command.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "app/cli/commands/command_arguments.h"
#include "app/cli/commands/command_help.h"
#include "app/run/base_backup.h"
#include "app/run/interrupted_run.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/path_text.h"

namespace app {
namespace {

using platform::AnsiToQString;

// The backup named on the command line: a folder as given, or one beside
// the base; the latest backup when none is named. Empty when there is none.
QString ChosenBackup(const QString& base, const QString& named) {
  // The last entry is taken as the latest backup, so this relies on BackupsOf listing them from
  // oldest to newest.
  if (named.isEmpty()) {
    const std::vector<std::string> backups = BackupsOf(platform::PathFromQString(base));
    return backups.empty() ? QString() : platform::PathToQString(backups.back());
  }
  // A path that exists as given, relative to the working folder if it is relative, wins over a
  // folder of the same name beside the base.
  if (QFileInfo(named).isDir()) return named;
  // The base is made absolute and cleaned first, because a trailing slash would make
  // absolutePath() give the base itself and not its parent. For base "/data/cabinet/" and name
  // "b1", the folder tried is "/data/b1".
  const QString beside = QFileInfo(QDir::cleanPath(QDir(base).absolutePath())).absolutePath() + '/' + named;
  return QFileInfo(beside).isDir() ? beside : QString();
}

}  // namespace

QString RestoreCommand::Summary() const {
  return QStringLiteral("remet une base Paradox dans l'état d'avant une importation");
}

CommandHelp RestoreCommand::Help() const {
  CommandHelp help;
  help.name = Name();
  help.synopsis = QStringLiteral("BASE [SAUVEGARDE]");
  help.description = QStringLiteral(
      "Remet dans le dossier BASE, octet pour octet, les tables, le fichier\n"
      "GRAVOTIK.VER et les documents du dossier Letters sauvegardés par qnimport\n"
      "import avant sa purge, et supprime les fichiers de ces tables et les documents\n"
      "que l'importation a créés. Tout ou rien : une sauvegarde incomplète, modifiée\n"
      "ou abîmée, ou un disque sans la place nécessaire, est refusé avant tout\n"
      "changement.\n"
      "Sans SAUVEGARDE, la plus récente est prise : le dernier dossier\n"
      "BASE.backup-AAAAMMJJ-HHMMSS à côté de la base. SAUVEGARDE est le chemin d'un\n"
      "tel dossier, ou son nom à côté de la base. La sauvegarde est gardée.");
  help.sections = {QStringLiteral(
      "Une base sur un serveur SQL n'est pas sauvegardée par qnimport import : elle\n"
      "se restaure avec les outils du serveur.")};
  help.exitCodes = QStringLiteral(
      "0 base restaurée, 1 aucune sauvegarde ou restauration impossible (la raison\n"
      "est écrite sur la sortie d'erreur), 2 erreur d'utilisation.");
  return help;
}

int RestoreCommand::Run(const QStringList& arguments) {
  QCommandLineParser parser;
  if (const auto exit = ParseCommandArguments(*this, parser, {}, arguments)) return *exit;
  const QStringList words = parser.positionalArguments();
  if (words.isEmpty() || words.size() > 2 || words.first().isEmpty()) {
    return UsageError(*this, QStringLiteral("BASE est attendue, suivie au plus d'une SAUVEGARDE"));
  }
  const QString& base = words.first();
  // value(1) gives an empty string when there is no second word, so an absent name and an empty
  // one both mean the latest backup.
  const QString named = words.value(1);
  if (!QFileInfo(base).isDir()) {
    PrintError(QStringLiteral("Erreur : le dossier de base %1 n'existe pas.\n").arg(base));
    return kExitFailed;
  }
  const QString backup = ChosenBackup(base, named);
  if (backup.isEmpty() && named.isEmpty()) {
    PrintError(QStringLiteral("Erreur : aucune sauvegarde de la base %1. Les sauvegardes sont les dossiers "
                              "%2.backup-AAAAMMJJ-HHMMSS à côté d'elle, faits par qnimport import avant la purge.\n")
                   .arg(base, QFileInfo(QDir::cleanPath(QDir(base).absolutePath())).fileName()));
    return kExitFailed;
  }
  // Here a name was given, since the case without one has already returned; the message can
  // therefore quote it.
  if (backup.isEmpty()) {
    PrintError(QStringLiteral("Erreur : la sauvegarde %1 n'existe pas.\n").arg(named));
    return kExitFailed;
  }
  try {
    // The order matters: when RestoreBase throws, ClearRunUnderWay is not reached and the record
    // of the interrupted run stays for a base that was not restored.
    RestoreBase(platform::PathFromQString(base), platform::PathFromQString(backup));
    // The base of a run killed on it is back: the next run need not.
    ClearRunUnderWay(platform::PathFromQString(base));
  } catch (const platform::Error& error) {
    PrintError(QStringLiteral("Erreur : %1\n").arg(AnsiToQString(error.what())));
    return kExitFailed;
  }
  PrintOut(QStringLiteral("Base %1 restaurée depuis la sauvegarde %2\n").arg(base, backup));
  return kExitDone;
}

}  // namespace app
