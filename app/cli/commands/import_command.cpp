/*
 * Runs an import from the command line and turns its outcome into an exit status. Run checks the
 * arguments and builds the settings and thresholds; RunImport wires the view, password source and
 * session into an ImportRun, starts it, then prints the account and works out the status. A
 * completed run is measured against the thresholds, and any other outcome gives a reason on the
 * error stream. The JSON summary comes last, since it records the status and its reasons.
 */
#include "app/cli/commands/import_command.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/commands/command_arguments.h"
#include "app/cli/commands/command_help.h"
#include "app/cli/commands/folder_options.h"
#include "app/cli/terminal_view.h"
#include "app/run/import_run.h"
#include "app/run/run_summary.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/whole_file.h"

namespace app {

namespace {

// References to the shared static options, not copies; the functions build them on first call, so
// they exist by the time these names are bound.
const QCommandLineOption& kExport = ExportFolderOption();
const QCommandLineOption& kLetters = LettersFolderOption();
const QCommandLineOption& kBase = BaseFolderOption();
const QCommandLineOption kYes(QStringLiteral("yes"), QStringLiteral("confirme l'importation sans la demander"));
const QCommandLineOption kDebug(QStringLiteral("debug"),
                                QStringLiteral("coche la case « Debug » : chaque date de consultation est\n"
                                               "montrée avant et après sa conversion"));

const QCommandLineOption kNoBackup(QStringLiteral("no-backup"),
                                   QStringLiteral("pas de sauvegarde de la base Paradox avant la purge"));

const QCommandLineOption kStrict(QStringLiteral("strict"),
                                 QStringLiteral("code de sortie 3 quand la base a refusé des lignes ou que\n"
                                                "le compte rendu fait une remarque (dossier des courriers\n"
                                                "absent)"));
const QCommandLineOption kMaxSetAside(QStringLiteral("max-set-aside"),
                                      QStringLiteral("code de sortie 3 quand une étape a écarté ou refusé plus\n"
                                                     "de POURCENT % des enregistrements de son fichier"),
                                      QStringLiteral("POURCENT"));
const QCommandLineOption kSummary(QStringLiteral("summary"),
                                  QStringLiteral("écrit le bilan de l'importation en JSON dans FICHIER"),
                                  QStringLiteral("FICHIER"));

// The one list that both Run parses and Help prints; an option left out here would be unknown to
// the parser and absent from the help.
QList<QCommandLineOption> Options() {
  return {kExport, kLetters, kBase, kYes, kDebug, kNoBackup, kStrict, kMaxSetAside, kSummary};
}

// What turns a completed run into an exit status of 3.
struct Thresholds {
  // With both members at their defaults, IncompleteReasons returns nothing and a completed run
  // exits with 0.
  bool strict = false;
  std::optional<double> maxSetAsidePercent;
};

// The stable keys of what a completed run should not have, as asked.
std::vector<std::string> IncompleteReasons(const RunAccount& account, const Thresholds& thresholds) {
  std::vector<std::string> reasons;
  // Refused rows give one key however many there are, and each remark adds its own. Skipped
  // records do not count for --strict; they weigh only in the percentage below.
  if (thresholds.strict) {
    if (account.Refused() > 0) reasons.push_back("rows_refused");
    for (const RunRemark& remark : account.remarks()) reasons.push_back(remark.key);
  }
  if (thresholds.maxSetAsidePercent) {
    for (const StageAccount& stage : account.stages()) {
      // A stage with no read count is taken as 0 and passed over, which also avoids dividing by
      // zero.
      const int64_t read = stage.read.value_or(0);
      // The limit itself is allowed. With 200 records read, 7 skipped and 3 refused, the share is
      // 100 * 10 / 200 = 5: --max-set-aside 5 accepts it, 4 does not.
      if (read > 0 && 100.0 * static_cast<double>(stage.skipped + stage.refused) / static_cast<double>(read) >
                          *thresholds.maxSetAsidePercent) {
        reasons.push_back("set_aside_above_threshold");
        // One stage above the limit is enough, and the key must appear once, not once for each
        // such stage.
        break;
      }
    }
  }
  return reasons;
}

// Writes the summary for scripts; a failure is said on the error stream.
void WriteSummary(const QString& path, const ImportRun& run, const RunEnd& end) {
  // A nonzero result is the I/O error code. The failure is only reported: the exit status stays
  // the one the import earned.
  if (const int error = platform::WriteWholeFile(platform::PathFromQString(path), RunSummaryJson(run, end))) {
    std::fprintf(stderr, "Impossible d'écrire le bilan %s : %s\n", path.toUtf8().constData(),
                 platform::AnsiToUtf8(platform::IoErrorText(error)).c_str());
  }
}

// One line on the error stream: the log's lines stay those of the window.
void AnnounceBackup(const std::string& backupFolder, const std::string& baseFolder) {
  // Called back by the run with the backup's folder. It goes to the error stream so that a script
  // reading the output sees nothing but the log there.
  std::fprintf(stderr, "Sauvegarde de la base avant la purge : %s (qnimport restore %s la remet en place)\n",
               backupFolder.c_str(), baseFolder.c_str());
  std::fflush(stderr);
}

// Why a run that did not complete ended, for the error stream.
std::string EndReason(const RunResult& result) {
  // The fixed sentences pass through platform::Ansi to match result.message, since the caller
  // converts whichever it receives with AnsiToUtf8. Outcomes not listed here are explained by the
  // run's own message.
  switch (result.outcome) {
    case RunOutcome::NotConfirmed:
      return platform::Ansi("Importation non confirmée : rien n'a été modifié (--yes confirme sans terminal).");
    case RunOutcome::Interrupted:
      return platform::Ansi("Importation interrompue.");
    case RunOutcome::Refused:
      return platform::Ansi("Une importation a déjà été faite.");
    default:
      return result.message;
  }
}

TerminalSettings SettingsOf(const QCommandLineParser& parser) {
  TerminalSettings settings;
  settings.confirmed = parser.isSet(kYes);
  settings.debug = parser.isSet(kDebug);
  settings.exportFolder = platform::PathFromQString(parser.value(kExport));
  settings.baseFolder = platform::PathFromQString(parser.value(kBase));
  // As choosing the export folder in the window does.
  settings.lettersFolder = LettersFolderOf(parser, settings.exportFolder);
  return settings;
}

// The account's summary on the error stream, where it was saved: the
// output's lines are the log's.
void PrintAccount(const ImportRun& run) {
  // An account that was not saved to a file is not printed either, so the lines below can name the
  // file.
  if (!run.HasAccount() || run.accountFile().empty()) return;
  for (const std::string& line : run.account().Summary()) {
    std::fprintf(stderr, "%s\n", ForTerminal(line).c_str());
  }
  std::fprintf(stderr, "Compte rendu : %s\n", run.accountFile().c_str());
  if (!run.reportFile().empty()) {
    std::fprintf(stderr, "Page du compte rendu : %s\n", run.reportFile().c_str());
  }
  std::fflush(stderr);
}

int RunImport(const TerminalSettings& settings, bool backup, const Thresholds& thresholds, const QString& summary) {
  TerminalStreams streams;
  // Tested once here and handed to the view, which is told what the streams are.
  streams.outIsTerminal = isatty(fileno(stdout)) != 0;
  // A question is asked only where its asker can see it and answer.
  streams.inIsTerminal = streams.outIsTerminal && isatty(fileno(stdin)) != 0;
  // The view, the password source and the session are declared before the run that uses them, so
  // they are destroyed after it. Keep this order.
  TerminalView view(settings, streams);
  database::EnvironmentPasswordSource passwords(&view);
  std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
  ImportRun run(*session, view, passwords);
  // The choice about the backup is made before Button1Click in both branches, as the purge happens
  // inside that call.
  if (backup) {
    run.BackUpBeforePurge([&](const std::string& folder) { AnnounceBackup(folder, settings.baseFolder); });
  } else {
    run.DeclineBackup();
  }

  RunEnd end;
  end.started = QDateTime::currentDateTime();
  // The whole import happens in this call; the two clock readings around it give the times in the
  // summary.
  const RunResult result = run.Button1Click();
  end.finished = QDateTime::currentDateTime();
  end.outcome = result.outcome;
  end.message = result.message;
  end.exportFolder = settings.exportFolder;
  end.lettersFolder = settings.lettersFolder;
  end.baseFolder = settings.baseFolder;
  // Printed for every outcome, so a run that failed after saving its account still shows its
  // figures, followed by the reason.
  PrintAccount(run);
  // Only a completed run can end with 0 or 3. One that stopped early gives 1 even with --strict or
  // --max-set-aside, and its thresholds are not looked at.
  if (result.outcome == RunOutcome::Completed) {
    end.exitReasons = IncompleteReasons(run.account(), thresholds);
    end.exitStatus = end.exitReasons.empty() ? kExitDone : kExitIncomplete;
  } else {
    const std::string reason = EndReason(result);
    // The view may already have shown this same text as an error message; asking it first avoids
    // printing the reason twice. The comparison uses the ANSI text, before conversion.
    if (!view.PrintedOnErrorStream(reason)) {
      std::fprintf(stderr, "%s\n", platform::AnsiToUtf8(reason).c_str());
    }
    // Replaces the run's message, so the summary carries the same sentence as the error stream,
    // including the fixed ones from EndReason.
    end.message = reason;
    end.exitReasons = {OutcomeKey(result.outcome)};
    end.exitStatus = kExitFailed;
  }
  // Comes after both branches because the summary needs the final exitStatus and exitReasons.
  if (!summary.isEmpty()) WriteSummary(summary, run, end);
  return end.exitStatus;
}

}  // namespace

QString ImportCommand::Summary() const { return QStringLiteral("importe sans fenêtre"); }

CommandHelp ImportCommand::Help() const {
  CommandHelp help;
  help.name = Name();
  // The spaces after each line break line the later lines up with the text that follows "Usage :
  // qnimport import ", so they depend on the length of the command's name.
  help.synopsis = QStringLiteral(
      "--export DOSSIER --base DOSSIER [--letters DOSSIER] [--yes] [--debug]\n"
      "                        [--no-backup] [--strict] [--max-set-aside POURCENT]\n"
      "                        [--summary FICHIER.json]");
  help.description = QStringLiteral(
      "Importe l'exportation texte d'un cabinet dans la base de destination, comme le\n"
      "bouton « Importer » de la fenêtre. Toutes les données patients de la base sont\n"
      "supprimées avant l'importation.");
  help.options = Options();
  // These paragraphs describe behaviour that lives elsewhere, in the view, the run and its account
  // as well as in RunImport; a change there has to be carried over here by hand.
  help.sections = {
      QStringLiteral("Questions : sur un terminal (entrée et sortie), chaque question (confirmation de\n"
                     "l'importation, sortie du mode debug) est posée et attend « o » ou « n ». Sans\n"
                     "terminal, la réponse est « Non » ; la confirmation de l'importation est alors\n"
                     "« Non », sauf avec --yes. Les messages avec un seul bouton OK sont affichés sans\n"
                     "attendre : les erreurs sur la sortie d'erreur, les autres sur la sortie standard."),
      QStringLiteral("Journal : chaque ligne du journal est écrite sur la sortie standard dès qu'elle\n"
                     "est ajoutée. Sur un terminal, une ligne de progression montre l'étape, les\n"
                     "enregistrements traités, leur débit et une barre ; sans terminal, la ligne\n"
                     "d'état est écrite telle quelle, au plus une fois par seconde et par étape."),
      QStringLiteral("Sauvegarde : avant la purge d'une base Paradox, les fichiers des tables que\n"
                     "l'importation réécrit (avec ID_VALUES et Patients.FLD), GRAVOTIK.VER et les\n"
                     "documents du dossier Letters sont copiés dans le dossier\n"
                     "BASE.backup-AAAAMMJJ-HHMMSS à côté de la base, annoncé par une ligne sur la\n"
                     "sortie d'erreur ; qnimport restore BASE les remet en place. Une sauvegarde\n"
                     "impossible (disque plein, droits) arrête l'importation avant la purge. Une base\n"
                     "sur un serveur SQL n'est pas sauvegardée : faites-le avec les outils du serveur."),
      QStringLiteral("Annulation : une importation qui échoue après la purge remet elle-même la\n"
                     "sauvegarde en place et le dit dans le journal et le compte rendu ; une\n"
                     "importation tuée est remise en place au début de la suivante sur la même base.\n"
                     "Avec --no-backup, rien ne peut être annulé sur une base Paradox ; sur un serveur\n"
                     "SQL, le serveur annule encore les lignes, mais les documents du dossier Letters\n"
                     "restent changés."),
      QStringLiteral("Compte rendu : pour une base Paradox, le journal de l'importation suivi d'un\n"
                     "bilan par étape (enregistrements lus, importés, fusionnés, écartés, refusés ;\n"
                     "caractères que la page de code d'une table n'a pas, remplacés par leur forme\n"
                     "la plus proche : œ par oe, € par EUR) est enregistré dans la base,\n"
                     "qnimport-AAAAMMJJ-HHMMSS.log (Windows-1252, fins de ligne CR LF) ; le bilan est\n"
                     "aussi écrit à la fin sur la sortie d'erreur. Chaque enregistrement écarté ou\n"
                     "refusé y est compté sous sa raison, avec ses premiers exemples ; la liste\n"
                     "complète est à côté, qnimport-AAAAMMJJ-HHMMSS-rejets.csv (fichier ; enregistrement ;\n"
                     "ligne ; code ; raison), et la page qnimport-AAAAMMJJ-HHMMSS.html montre le tout."),
      QStringLiteral("Bilan pour les scripts : --summary FICHIER.json écrit l'issue de l'importation\n"
                     "(heures, code de sortie et ses raisons, base, fichiers du compte rendu, chiffres\n"
                     "par étape et par raison) en JSON, clés en anglais, décrites dans le README."),
      QStringLiteral("Mot de passe SQL : pris dans la variable QNIMPORT_SQL_PASSWORD, sinon demandé\n"
                     "sans écho sur le terminal.")};
  // Must stay in step with IncompleteReasons, which decides between 0 and 3, and with the ExitCode
  // values.
  help.exitCodes = QStringLiteral(
      "0 importation terminée, 1 importation arrêtée avant la fin\n"
      "(la raison est écrite sur la sortie d'erreur), 2 erreur d'utilisation, 3\n"
      "importation terminée, mais avec --strict des lignes refusées par la base ou une\n"
      "remarque du compte rendu (dossier des courriers absent), ou avec --max-set-aside\n"
      "une étape qui a écarté ou refusé plus que ce pourcentage de son fichier. Les\n"
      "écarts habituels (détail vide, document de courrier manquant) ne comptent pas\n"
      "pour --strict.");
  return help;
}

int ImportCommand::Run(const QStringList& arguments) {
  QCommandLineParser parser;
  if (const auto exit = ParseCommandArguments(*this, parser, Options(), arguments)) return *exit;
  // The import takes options only. This also catches a folder with an unquoted space: "--base
  // /srv/ma base" leaves "base" as a stray word, and the run stops before touching the folder
  // "/srv/ma".
  if (!parser.positionalArguments().isEmpty()) {
    return UsageError(*this, QStringLiteral("argument inconnu « %1 »").arg(parser.positionalArguments().first()));
  }
  // Testing the value rather than isSet refuses "--export=" as well as a missing option; the same
  // holds for --base.
  if (parser.value(kExport).isEmpty()) return UsageError(*this, QStringLiteral("--export est obligatoire"));
  if (parser.value(kBase).isEmpty()) return UsageError(*this, QStringLiteral("--base est obligatoire"));
  Thresholds thresholds;
  thresholds.strict = parser.isSet(kStrict);
  if (parser.isSet(kMaxSetAside)) {
    bool number = false;
    const double percent = parser.value(kMaxSetAside).toDouble(&number);
    // Both bounds are accepted. With 0, a single record set aside in a stage that read some is
    // enough for exit status 3.
    if (!number || percent < 0 || percent > 100) {
      return UsageError(*this, QStringLiteral("--max-set-aside attend un pourcentage de 0 à 100"));
    }
    // Left unset without the option, which is different from 0: unset means no check at all.
    thresholds.maxSetAsidePercent = percent;
  }
  return RunImport(SettingsOf(parser), !parser.isSet(kNoBackup), thresholds, parser.value(kSummary));
}

}  // namespace app
