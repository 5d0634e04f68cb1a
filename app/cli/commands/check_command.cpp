/*
 * Implements the check command: it reads the arguments, examines the base when one is given, then
 * the export, and prints the problems of both as one list with a closing count. The base comes
 * first because its kind and code page set the options under which the export is read. Errors and
 * warnings are printed alike, but errors alone make the exit code a failure. Refused arguments and
 * missing folders end the command before anything is examined.
 */
#include "app/cli/commands/check_command.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <algorithm>

#include "app/check/base_check.h"
#include "app/check/export_check.h"
#include "app/cli/commands/command_arguments.h"
#include "app/cli/commands/command_help.h"
#include "app/cli/commands/folder_options.h"
#include "app/run/import_run.h"
#include "app/run/interrupted_run.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/exclusive_file_lock.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace app {
namespace {

// The same option objects describe the command in its help, are given to the parser and then serve
// to read the values back, so the three cannot drift apart.
const QCommandLineOption& kExport = ExportFolderOption();
const QCommandLineOption& kLetters = LettersFolderOption();
const QCommandLineOption& kBase = BaseFolderOption();
constexpr int kAssumedCodePage = 437;

// The closing line of the report. With three problems of which one is an error, it says 1 error
// and 2 warnings, then the advice for errors, which wins over the one for warnings.
QString Tally(const ExportProblems &problems) {
  const auto errors = std::count_if(problems.begin(), problems.end(), [](const ExportProblem &problem) {
    return problem.severity == ExportProblem::Severity::Error;
  });
  // The size is unsigned and the count signed: the cast keeps the subtraction signed.
  const auto warnings = static_cast<qsizetype>(problems.size()) - errors;
  if (errors == 0 && warnings == 0)
    return QStringLiteral("Aucun problème : l'exportation peut être importée.\n");
  QString text = QStringLiteral("%1 erreur(s), %2 avertissement(s).").arg(errors).arg(warnings);
  return text + (errors > 0
                     ? QStringLiteral(" Corrigez les erreurs avant d'importer : l'importation "
                                      "ne commencera pas tant qu'il en restera.\n")
                     : QStringLiteral(" Les avertissements disent ce que l'importation écartera ou changera.\n"));
}

}  // namespace

QString CheckCommand::Summary() const {
  return QStringLiteral("vérifie une exportation avant de l'importer");
}

// The sections describe by hand what CheckExport and CheckBase report and how severely, so a
// change of severity or a new problem there needs its words here.
CommandHelp CheckCommand::Help() const {
  CommandHelp help;
  help.name = Name();
  help.synopsis = QStringLiteral("--export DOSSIER [--letters DOSSIER] [--base DOSSIER]");
  help.description = QStringLiteral(
      "Lit une fois chaque fichier de l'exportation comme l'importation le "
      "ferait, sans\n"
      "toucher à aucune base, et écrit sur la sortie standard une ligne par "
      "problème :\n"
      "le fichier, l'enregistrement (ou la ligne) et la colonne. Avec --base, vérifie\n"
      "aussi la base de destination, sans la modifier : ses tables sont ouvertes en\n"
      "lecture seule.");
  // The help option is not listed; the completion, for one, adds it to each command itself.
  help.options = {kExport, kLetters, kBase};
  help.sections = {QStringLiteral("Erreurs (l'importation s'arrêterait) : fichier manquant ou illisible, fichier\n"
                                  "écrit en UTF-8 ou en UTF-16 et non en Windows-1252, code qui n'est pas un nombre\n"
                                  "entier, code d'utilisateur ou de correspondant en double, en-tête sans la colonne\n"
                                  "du code de ses enregistrements, date incorrecte, enregistrement auquel manque\n"
                                  "une valeur lue par sa position, ligne trop courte d'une liste de référence ou\n"
                                  "code illisible du fichier des liens, quand une recherche les rencontre ;\n"
                                  "avec --base, dossier des courriers qui est le\n"
                                  "dossier Letters de la base. L'importation fait cette vérification avant la purge\n"
                                  "et ne commence pas quand elle trouve une erreur : rien n'est modifié.\n"
                                  "Avertissements (l'enregistrement serait écarté) : document d'un courrier absent\n"
                                  "du dossier des courriers, consultation sans date, détail sans code, sans texte\n"
                                  "ou d'une consultation inconnue, prescription liée à aucune consultation\n"
                                  "importée, patient en double ; valeur coupée à un caractère nul."),
                   QStringLiteral("Base (--base) : erreur pour une table ou un champ que l'importation\n"
                                  "écrit et que la base n'a pas (sauf les champs de patient que\n"
                                  "l'importation ajoute), pour une table que le moteur refuse d'écrire\n"
                                  "(index secondaires, mot de passe, version) et pour une base SQL\n"
                                  "injoignable ; avertissement quand EDITOR.INI ne décrit aucune table de\n"
                                  "prescriptions. L'importation vérifie aussi sa base avant la purge, par\n"
                                  "sa propre connexion, et ne commence pas sur une erreur."),
                   QStringLiteral("Caractères : avertissement, par fichier, pour les valeurs dont une base\n"
                                  "Paradox en page de code 437 (ou 850) n'a pas certains caractères\n"
                                  "(œ, €, ’, …) : ils y seront remplacés par leur forme la plus proche\n"
                                  "(oe, EUR, '). Sans --base, une base en page de code 437 est supposée ;\n"
                                  "une base en Windows-1252 ou SQL n'en reçoit aucun.")};
  help.exitCodes = QStringLiteral(
      "0 aucune erreur (des avertissements "
      "possibles), 1 des erreurs, 2 erreur\n"
      "d'utilisation.");
  return help;
}

namespace {

// A run under way holds its base's lock: its sign is no interrupted run's.
bool RunHoldsBase(const std::string &baseFolder) {
  try {
    return platform::ExclusiveFileLock::TryAcquire(platform::AddBackslash(baseFolder) + kRunLockFileName) == nullptr;
  } catch (const platform::FileError &) {
    return false;
  }
}

}  // namespace

int CheckCommand::Run(const QStringList &arguments) {
  QCommandLineParser parser;
  // A value here means that the command ends at once with that exit code; with none, the parser is
  // filled and can be read.
  if (const auto exit = ParseCommandArguments(*this, parser, {kExport, kLetters, kBase}, arguments)) return *exit;
  // Folders are given through options alone, so a bare word is refused rather than ignored.
  if (!parser.positionalArguments().isEmpty()) {
    return UsageError(*this,
                      QStringLiteral("argument inattendu « %1 »").arg(parser.positionalArguments().first()));
  }
  const QString exportFolder = parser.value(kExport);
  // Covers both an absent --export and one given an empty value.
  if (exportFolder.isEmpty()) return UsageError(*this, QStringLiteral("--export DOSSIER est attendu"));
  if (!QFileInfo(exportFolder).isDir()) {
    PrintError(QStringLiteral("Erreur : le dossier d'exportation %1 n'existe pas.\n").arg(exportFolder));
    return kExitFailed;
  }
  const QString baseFolder = parser.value(kBase);
  // Tests that the option was given, not that it has a value: `--base ""` is refused as a missing
  // folder instead of passing for a check without a base.
  if (parser.isSet(kBase) && !QFileInfo(baseFolder).isDir()) {
    PrintError(QStringLiteral("Erreur : le dossier de la base %1 n'existe pas.\n").arg(baseFolder));
    return kExitFailed;
  }
  ExportProblems problems;
  // Without a base, the text is checked against a base in code page 437,
  // the one a new Paradox base gets.
  ExportCheckOptions options;
  if (parser.isSet(kBase)) {
    // Must precede CheckExport, which needs the code page and the kind of base found here. The
    // base's problems also start the list, ahead of those of the export.
    BaseCheck base = CheckBase(platform::PathFromQString(baseFolder));
    problems = std::move(base.problems);
    // With no DOS code page the tally stays unset, and no character warning is made. The false
    // says that the code page is the base's own, not an assumed one.
    if (base.dosCodePage) options.nearestForms = NearestFormTally(*base.dosCodePage, false);
    options.sqlBase = base.sqlBase;
    options.baseFolder = platform::PathFromQString(baseFolder);
    // The lock is tried only once a backup of an interrupted run is found. Both conditions are
    // needed, since a run still at work must not be reported as interrupted.
    if (const auto interrupted = InterruptedRunBackup(platform::PathFromQString(baseFolder));
        interrupted && !RunHoldsBase(platform::PathFromQString(baseFolder))) {
      // A warning, so it does not change the exit code by itself. It concerns the file as a whole,
      // hence the number 0 and the empty column.
      problems.push_back({ExportProblem::Severity::Warning,
                          QString::fromLatin1(kRunUnderWayFileName),
                          ExportProblem::Place::File,
                          0,
                          {},
                          QStringLiteral("une importation a été interrompue sur cette base avant sa fin : la base "
                                         "est à moitié importée. La prochaine importation la remettra d'abord dans "
                                         "son état d'avant depuis la sauvegarde %1 ; qnimport restore %2 le fait "
                                         "tout de suite.")
                              .arg(platform::PathToQString(*interrupted), baseFolder)});
    }
  } else {
    // The true makes the warnings say that they hold for an assumed code page, since no base was
    // looked at.
    options.nearestForms = NearestFormTally(kAssumedCodePage, true);
  }
  const std::string exportPath = platform::PathFromQString(exportFolder);
  // The list returned is a temporary that lives through the loop, so its problems can be moved
  // out. The yield and counted hooks are left empty: this command has no window to refresh and no
  // stages to plan.
  for (ExportProblem &problem : CheckExport(exportPath, LettersFolderOf(parser, exportPath), options)) {
    problems.push_back(std::move(problem));
  }
  QString text;
  for (const ExportProblem &problem : problems) text += FormatProblem(problem) + '\n';
  // The report is the command's result and goes to standard output, errors included; refused
  // folders above use PrintError.
  PrintOut(text + Tally(problems));
  // Looks at the whole list, so an error of the base fails the check even when the export has
  // none. Warnings alone still give the exit code for done.
  const bool errors = std::any_of(problems.begin(), problems.end(), [](const ExportProblem &problem) {
    return problem.severity == ExportProblem::Severity::Error;
  });
  return errors ? kExitFailed : kExitDone;
}

}  // namespace app
