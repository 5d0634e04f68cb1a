/*
 * Runs the import from the command line: it parses the words by hand, builds the settings, and
 * wires a TerminalView, a password source and an engine session into an ImportRun. Button1Click
 * then performs the whole run, with the view showing its output and answering its questions. The
 * result's outcome decides the exit status, and the reason for an early end is printed unless the
 * view has just shown it. Folders and reasons travel as ANSI text and become UTF-8 only when
 * printed.
 */
#include "app/cli/import_command.h"

#include <unistd.h>

#include <cstdio>

#include "app/cli/terminal_view.h"
#include "app/run/import_run.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/files.h"

namespace app {

namespace {

// Scripts see these values as the exit status, and the help text below states them too.
constexpr int kCompleted = 0;
constexpr int kEndedEarly = 1;
constexpr int kUsageError = 2;

// Returns the status so that a caller can report and leave in one statement.
int UsageError(const QString& problem) {
  std::fprintf(stderr, "qnimport import : %s\nVoir : qnimport import --help\n",
               problem.toUtf8().constData());
  return kUsageError;
}

// Why a run that did not complete ended, for the error stream.
std::string EndReason(const RunResult& result) {
  // The first three outcomes get a fixed text; the others carry their own message. The text stays
  // in ANSI because it is compared with what the view printed.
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

}  // namespace

// The text is a literal, so the caller has nothing to free. It is not built from the parser: a
// change to the options in RunImportCommand must be repeated here.
const char* ImportCommandHelp() {
  return R"(Usage : qnimport import --export DOSSIER --base DOSSIER [--letters DOSSIER] [--yes] [--debug]

Importe l'exportation texte d'un cabinet dans la base de destination, comme le
bouton « Importer » de la fenêtre. Toutes les données patients de la base sont
supprimées avant l'importation.

  --export DOSSIER   le dossier des fichiers textes exportés (« A partir de »)
  --letters DOSSIER  le dossier principal des courriers (« Courrier ») ;
                     par défaut DOSSIER-EXPORT/Courrier
  --base DOSSIER     le dossier de la base de données de destination (« Dans »)
  --yes              confirme l'importation sans la demander
  --debug            coche la case « Debug » : chaque date de consultation est
                     montrée avant et après sa conversion
  --help             affiche cette aide

Questions : sur un terminal (entrée et sortie), chaque question (confirmation de l'importation,
sortie du mode debug) est posée et attend « o » ou « n ». Sans terminal, la
réponse est « Non » ; la confirmation de l'importation est alors « Non », sauf
avec --yes. Les messages avec un seul bouton OK sont affichés sans attendre :
les erreurs sur la sortie d'erreur, les autres sur la sortie standard.

Journal : chaque ligne du journal est écrite sur la sortie standard dès qu'elle
est ajoutée. Sur un terminal, une ligne de progression montre l'étape, les
enregistrements traités, leur débit et une barre ; sans terminal, la ligne
d'état est écrite telle quelle, au plus une fois par seconde et par étape.

Mot de passe SQL : pris dans la variable QNIMPORT_SQL_PASSWORD, sinon demandé
sans écho sur le terminal.

Code de sortie : 0 importation terminée, 1 importation arrêtée avant la fin
(la raison est écrite sur la sortie d'erreur), 2 erreur d'utilisation.
)";
}

int RunImportCommand(const QStringList& args) {
  TerminalSettings settings;
  QString exportFolder, lettersFolder, baseFolder;
  // An index rather than a range loop, because an option with a value also consumes the next word.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& word = args[i];
    // Takes the word after the option and moves i onto it, so the loop goes on behind the value.
    // It returns false, leaving the target alone, when the option is the last word. A repeated
    // option keeps its last value.
    const auto value = [&](QString& target) {
      if (i + 1 >= args.size()) return false;
      target = args[++i];
      return true;
    };
    // Acts as soon as it is met, before the mandatory folders are checked, so --help alone
    // succeeds; a wrong word standing before it is still reported first.
    if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
      std::fputs(ImportCommandHelp(), stdout);
      return kCompleted;
    } else if (word == QLatin1String("--yes")) {
      settings.confirmed = true;
    } else if (word == QLatin1String("--debug")) {
      settings.debug = true;
    } else if (word == QLatin1String("--export")) {
      if (!value(exportFolder)) return UsageError(QStringLiteral("--export attend un dossier"));
    } else if (word == QLatin1String("--letters")) {
      if (!value(lettersFolder)) return UsageError(QStringLiteral("--letters attend un dossier"));
    } else if (word == QLatin1String("--base")) {
      if (!value(baseFolder)) return UsageError(QStringLiteral("--base attend un dossier"));
    } else {
      // Options are compared as whole words, so the form --export=DIR ends here too.
      return UsageError(QStringLiteral("argument inconnu « %1 »").arg(word));
    }
  }
  // Checked after the loop because the options may come in any order. An empty value counts as
  // absent.
  if (exportFolder.isEmpty()) return UsageError(QStringLiteral("--export est obligatoire"));
  if (baseFolder.isEmpty()) return UsageError(QStringLiteral("--base est obligatoire"));

  settings.exportFolder = platform::QStringToAnsi(exportFolder);
  settings.baseFolder = platform::QStringToAnsi(baseFolder);
  // As choosing the export folder in the window does.
  settings.lettersFolder = lettersFolder.isEmpty()
                               ? platform::AddBackslash(settings.exportFolder) + "Courrier"
                               : platform::QStringToAnsi(lettersFolder);

  TerminalStreams streams;
  streams.outIsTerminal = isatty(fileno(stdout)) != 0;
  // A question is asked only where its asker can see it and answer.
  streams.inIsTerminal = streams.outIsTerminal && isatty(fileno(stdin)) != 0;
  // The view is handed to both the password source and the run. Locals are destroyed in reverse
  // order, so the view and the session outlive the run that uses them.
  TerminalView view(settings, streams);
  database::EnvironmentPasswordSource passwords(&view);
  std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
  ImportRun run(*session, view, passwords);

  const RunResult result = run.Button1Click();
  if (result.outcome == RunOutcome::Completed) return kCompleted;
  const std::string reason = EndReason(result);
  // An error box may already have put this very text on the error stream; printing it again would
  // show the reason twice.
  if (!view.PrintedOnErrorStream(reason)) {
    std::fprintf(stderr, "%s\n", platform::AnsiToUtf8(reason).c_str());
  }
  return kEndedEarly;
}

}  // namespace app
