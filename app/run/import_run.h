// The import run: what the "&Importer" button does, from the confirmation
// to the closing message, through a RunView only.
//
//   ImportRun run(session, view);
//   RunResult result = run.Button1Click();
//
// The run asks for confirmation, checks the fifteen export files, sets up
// and connects the destination base, checks that base through its own
// connection (app/check/base_check.h) and the export against the stages'
// rules for it (app/check/export_check.h), purges it, calls the eight
// stages in order and ends with the end sequence. The check refuses
// a run that would stop part-way after its purge: it lists every error
// found in the log, tells their count and the first ones in an error box,
// and changes nothing; its warnings (records the run will set aside) go to
// the run's account. Before the purge every failure ends
// the run with a message and leaves the base untouched. A failure that no
// stage catches shows the error's message in an error box and leaves at
// once: no end sequence, both buttons disabled.
//
// One program start performs at most one run: once the export files have
// been found, Button1Click refuses to start again, unless the run was
// refused before it changed anything for a reason that may pass (the base
// held by another run, the SQL password not given, an export the check
// refused, to be corrected): the buttons are then enabled again.
//
// One run at a time per base: a run holds its base folder (the lock file
// QNIMPORT.LCK in it) from before the set-up, and a SQL base on its server
// (SqlSession::TryHoldBase) from the connection, until it ends; the system
// and the server release both when the process dies. A run that finds
// either held ends there, before it changed anything.
#pragma once

#include <QDateTime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run/accounting_view.h"
#include "app/run/run_account.h"
#include "app/run/run_view.h"
#include "app/run/years_in_run.h"
#include "database/connection_setup.h"
#include "stages/view_notifier.h"

namespace engine {
class Session;
}
namespace platform {
class ExclusiveFileLock;
}
namespace database {
class PasswordSource;
}
namespace stages {
class RunContext;
}

namespace app {

// In the base folder, held by the run under way (and by a restore).
inline constexpr char kRunLockFileName[] = "QNIMPORT.LCK";

enum class RunOutcome {
  NotConfirmed,       // the confirmation was not given: nothing happened
  MissingExportFile,  // an export file is missing: nothing happened
  NoDatabase,         // the base folder holds no base that can be set up
  ConnectionFailed,   // the base could not be connected
  Failed,             // an error stopped the purge or a stage
  Interrupted,        // the user closed the program during the run
  Completed,
  Refused,      // a run was already made in this program start
  BaseInUse,    // another run holds the base: nothing happened
  CheckFailed,  // the base or the export holds what would stop the run: nothing happened
};

struct RunResult {
  RunOutcome outcome = RunOutcome::Refused;
  // What the user was told of the end (Windows-1252), for a front end that
  // reports it once more: the missing file's message, the text put in the
  // base folder field, the error's message, the closing message.
  std::string message;
};

struct Stage {
  std::string label;       // for progress displays, Windows-1252: "Patients"
  std::string exportFile;  // the export file it walks record by record
  std::function<void(stages::RunContext&)> run;
};

// The eight stages in the run's order.
std::vector<Stage> StandardStages();

class ImportRun {
 public:
  // `passwords` supplies the password of a SQL server login when the base
  // needs one.
  ImportRun(engine::Session& session, RunView& view, database::PasswordSource& passwords,
            std::vector<Stage> stages = StandardStages());
  ~ImportRun();

  RunResult Button1Click();

  // Before the purge of a Paradox base, what the run changes is copied
  // beside the base (base_backup.h) and `made` is told the backup's folder;
  // a backup that cannot be made ends the run before the purge, with a
  // message saying why. A run that fails or is stopped after its purge then
  // puts the backup back itself, and says so in the log, the error box and
  // the account (Undone()); a run killed on the way is put back by the next
  // run on that base before it starts (interrupted_run.h). Off unless
  // asked; a base on a SQL server is never backed up.
  void BackUpBeforePurge(std::function<void(const std::string& backupFolder)> made);
  // The user chose to go without a backup: the confirmation and the log
  // say that the run cannot be undone.
  void DeclineBackup() { backupDeclined_ = true; }
  // Whether the run that failed put its base back as it was before it.
  bool Undone() const { return undone_; }

  // The check before the purge left out: only for the tests of what a stage
  // does with a record that stops it, which the check would refuse first.
  // Every front end runs the check.
  void SkipCheckBeforePurge() { checkBeforePurge_ = false; }

  // Whether a click may start a run: no run has gone past its file check
  // and none is in progress.
  bool CanStart() const { return !started_ && !inProgress_; }
  // The context of the run, once it has gone past its file check.
  stages::RunContext* context() { return context_.get(); }

  // What the run did, stage by stage (run_account.h), once it reached its
  // purge; and where it was saved: in the base folder (that of a SQL base
  // too), empty when it could not be. A run that stopped before its purge
  // changed nothing and has no account.
  bool HasAccount() const { return purgeReached_; }
  const RunAccount& account() const { return account_; }
  const std::string& accountFile() const { return accountFile_; }
  // Beside the account: the records skipped or refused (CSV), and the page
  // that shows the run to a person (HTML); empty when not written.
  const std::string& rejectsFile() const { return rejectsFile_; }
  const std::string& reportFile() const { return reportFile_; }

  // What the check before the purge found, once it ran, one line each
  // (Windows-1252): "Erreur : GLB PATIENT.txt, enregistrement 12, colonne
  // CODE PATIENT : ..." for the errors that refused the run,
  // "Avertissement : ..." for the records the run sets aside.
  const std::vector<std::string>& findings() const { return findings_; }

  // Whether the run waits for the server's answer to its login. Nothing of
  // the base or its folder has been written then: a front end may end the
  // process at once, after AbandonLogin.
  bool WaitingForLogin() const { return waitingForLogin_; }
  // Lets go of the base folder before the process ends during the login.
  void AbandonLogin();

 private:
  RunResult Run();
  void EndSequence(stages::RunContext& run);
  // Undoes a run that ended after its purge; the line that says so, or ""
  // when there was nothing to undo.
  std::string Undo();
  // Undoes what the run wrote to a SQL base before it ended early; true
  // when there was something to undo.
  bool UndoWrites();
  // Takes the base folder, when it exists; false when another run holds it.
  bool HoldBaseFolder(const std::string& baseFolder);
  RunResult RefuseBaseInUse();
  // The check before the purge; the refused run's result when it found errors.
  std::optional<RunResult> CheckBeforePurge(stages::RunContext& run);
  bool MayStartAgain(RunOutcome outcome) const;
  // Every stage with the records of its export file: the check's count,
  // or, without the check, a count of its own.
  std::vector<PlannedStage> PlanStages();
  void ReleaseBase();
  // Connects `database`, WaitingForLogin() meanwhile.
  void ConnectWaitingForLogin(engine::Database& database);
  void BackUp(stages::RunContext& run);
  // Refuses a base reached through links, and puts back the base of a run
  // killed on it; the message of a refusal, "" when the run may go on.
  std::string PrepareBaseFolder(const std::string& baseFolder);
  // After a failure past the purge: the backup put back; the line telling
  // it, "" without a backup.
  std::string UndoIfBackedUp();
  void CloseBase();
  void SaveAccount(const RunResult& result);
  // Consultations and letters per year, for the report.
  YearCounts Years(const RunResult& result);
  // "paradox", or the SQL base's driver: "sqlite", "postgresql", "mssql".
  std::string Flavour(stages::RunContext& run) const;
  void NoteMissingLettersFolder(stages::RunContext& run);
  // Whether the letters stage is among the stages: its documents are then
  // copied ahead from the purge on.
  bool PlansLetters() const;

  engine::Session& session_;
  RunAccount account_;
  // The front end's view, with the account told of the log and the steps.
  AccountingView accountingView_;
  RunView& view_;
  stages::ViewNotifier notifier_;
  database::ConnectionSetup setup_;
  std::vector<Stage> stages_;
  std::unique_ptr<stages::RunContext> context_;
  std::unique_ptr<platform::ExclusiveFileLock> folderLock_;
  // The label of the step under way, for a message on a server that stops
  // answering.
  std::string step_;
  // Where in the export the run stopped on an error (failure_place.h).
  std::string failurePlace_;
  std::function<void(const std::string&)> backupMade_;
  std::string backupFolder_;  // this run's, once made
  bool onlyFolder_ = false;   // the backup holds no table: the server undoes them
  // An interrupted run's base put back: the log's first line, or its last
  // when the run is refused before its log begins. Cleared once said.
  std::string recoveredLine_;
  bool backupDeclined_ = false;
  bool undone_ = false;
  std::string accountFile_;
  std::vector<std::string> findings_;
  // The records of each export file the check read, by file name.
  std::map<std::string, int64_t> checkedRecords_;
  bool checkBeforePurge_ = true;
  std::string rejectsFile_;
  std::string reportFile_;
  QDateTime startedAt_;
  bool purgeReached_ = false;
  bool started_ = false;
  bool inProgress_ = false;
  bool waitingForLogin_ = false;
};

}  // namespace app
