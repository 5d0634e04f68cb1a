#include "app/run/import_run.h"

#include <QDateTime>
#include <initializer_list>
#include <new>
#include <optional>

#include "app/check/base_check.h"
#include "app/check/export_check.h"
#include "app/run/base_backup.h"
#include "app/run/base_confinement.h"
#include "app/run/export_record_count.h"
#include "app/run/failure_place.h"
#include "app/run/interrupted_run.h"
#include "app/run/purge.h"
#include "app/run/required_export_files.h"
#include "app/run/run_report.h"
#include "app/run/undo_notice.h"
#include "app/run/years_in_run.h"
#include "database/sql_login.h"
#include "engine/engine_error.h"
#include "engine/paradox/files/code_page.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/exclusive_file_lock.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "stages/export_file_names.h"
#include "stages/letter_copies_ahead.h"
#include "stages/run_context.h"
#include "stages/stages.h"

namespace app {

using stages::MessageAnswer;
using stages::MessageKind;

namespace {

const char kNoDatabase[] = "Aucune base de données n'est définie";
const char kMemoryCleanUp[] = "Épuration de la mémoire...";
const char kFinished[] =
    "L'importation des données est terminée, vous pouvez refermer ce programme.";
const char kPurgeStep[] = "Purge des données";
const char kConnectionStep[] = "Connexion à la base";
const char kCheckFailed[] =
    "L'importation n'a pas commencé, rien n'a été modifié dans la base : l'exportation contient %1 "
    "erreur(s) sur lesquelles l'importation s'arrêterait après avoir vidé la base. Corrigez-les dans "
    "l'exportation, puis relancez l'importation. Le journal les donne toutes";
const char kBaseCheckFailed[] =
    "L'importation n'a pas commencé, rien n'a été modifié dans la base : la base a %1 erreur(s) sur "
    "lesquelles l'importation s'arrêterait après avoir vidé la base. Choisissez une base complète ou "
    "complétez-la avec le logiciel de la base, puis relancez l'importation. Le journal les donne toutes";
const char kBothChecksFailed[] =
    "L'importation n'a pas commencé, rien n'a été modifié dans la base : la base et l'exportation ont %1 "
    "erreur(s) sur lesquelles l'importation s'arrêterait après avoir vidé la base. Corrigez-les, puis "
    "relancez l'importation. Le journal les donne toutes";
// The errors shown in the box itself; the log holds them all.
constexpr size_t kErrorsInBox = 10;
const char kBaseInUse[] = "Une importation est déjà en cours sur cette base : attendez qu'elle se termine.";
const char kServerIdentityUnchecked[] =
    "Connexion chiffrée, mais l'identité du serveur SQL n'a pas été vérifiée : indiquez le "
    "certificat du serveur dans CertificateFile, section [SqlServer], des réglages du programme.";
const char kNotUndone[] = "La base n'a pas pu être remise dans son état d'avant l'importation : ";
const char kNoUndo[] = "Aucune sauvegarde de la base n'est faite : l'importation ne pourra pas être annulée.";
// A SQL server undoes the rows of a run that stops; without the backup,
// the documents of Letters are what stays changed.
const char kNoUndoOfDocuments[] =
    "Aucune sauvegarde des documents de la base n'est faite : si l'importation s'arrête avant sa fin, le "
    "serveur annule ce qu'elle a écrit dans la base, mais les documents du dossier Letters ne seront pas "
    "remis dans leur état d'avant l'importation.";
const char kOutOfMemory[] =
    "Mémoire insuffisante : l'importation ne peut pas continuer. Fermez d'autres programmes, puis relancez-la.";
// The second item of the window's date separator list; the run always takes it.
constexpr char kRunDateSeparator = '/';

std::string NoBackupLine(bool sqlServer) { return platform::Ansi(sqlServer ? kNoUndoOfDocuments : kNoUndo); }

template <typename List>
void Release(List& list) {
  // Swapping with an empty temporary gives the storage back, where clear() may keep the capacity.
  List().swap(list);
}

}  // namespace

// Run executes the stages in the order of this list. Labels pass through platform::Ansi because
// the run's texts are Windows-1252.
std::vector<Stage> StandardStages() {
  const auto stage = [](const char* label, const char* exportFile,
                        void (*entry)(stages::RunContext&)) {
    return Stage{platform::Ansi(label), exportFile, entry};
  };
  namespace files = stages::export_files;
  return {stage("Médecins utilisateurs", files::kUsers, stages::ImportUsers),
          stage("Médecins correspondants", files::kCorrespondents, stages::ImportCorrespondents),
          stage("Patients", files::kPatients, stages::ImportPatients),
          stage("Antécédents", files::kPatientAntecedents, stages::ImportAntecedents),
          stage("Consultations", files::kConsultations, stages::ImportConsultations),
          stage("Détail des consultations", files::kConsultationDetails,
                stages::ImportConsultationDetails),
          stage("Courriers", files::kLetters, stages::ImportLetters),
          stage("Prescriptions", files::kPrescriptions, stages::ImportPrescriptions)};
}

// `view_` is the accounting wrapper, so what the run and the stages show also reaches the account.
// `notifier_` gets the front end's view directly, and its messages bypass the account.
ImportRun::ImportRun(engine::Session& session, RunView& view, database::PasswordSource& passwords,
                     std::vector<Stage> stages)
    : session_(session),
      accountingView_(view, account_),
      view_(accountingView_),
      notifier_(view),
      setup_(session, passwords, notifier_, platform::ProgramDirectory()),
      stages_(std::move(stages)) {}

ImportRun::~ImportRun() = default;

RunResult ImportRun::Button1Click() {
  if (!CanStart()) return {RunOutcome::Refused, {}};
  inProgress_ = true;
  startedAt_ = QDateTime::currentDateTime();
  RunResult result;
  try {
    result = Run();
  } catch (const RunInterrupted&) {
    if (const std::string undo = Undo(); !undo.empty()) view_.AddLogLine(undo);
    result = {RunOutcome::Interrupted, {}};
  } catch (const RunCancelled&) {
    result = {RunOutcome::NotConfirmed, {}};
  } catch (const std::exception& error) {
    // Left where it stands: no end sequence, both buttons stay disabled. What
    // was written since the purge is undone: on a SQL base by the server,
    // on a Paradox base from the backup made before the purge.
    std::string message = dynamic_cast<const std::bad_alloc*>(&error) ? platform::Ansi(kOutOfMemory) : error.what();
    if (context_) failurePlace_ = FailurePlace(*context_, message);
    const auto* engineError = dynamic_cast<const engine::EngineError*>(&error);
    if (engineError != nullptr && engineError->code() == engine::EngineErrorCode::Timeout) {
      message = platform::Ansi("Étape « ") + step_ + platform::Ansi(" » : ") + message;
    }
    if (const std::string undo = Undo(); !undo.empty()) {
      view_.AddLogLine(undo);
      message += "\r" + undo;
    }
    view_.ShowMessage(MessageKind::Error, message, stages::ButtonOk);
    result = {RunOutcome::Failed, message};
  }
  // Refused before its own log began, the run has still put back the base
  // of a killed run: the log says so.
  if (!recoveredLine_.empty()) view_.AddLogLine(recoveredLine_);
  recoveredLine_.clear();
  if (result.outcome == RunOutcome::Completed && !backupFolder_.empty()) {
    ClearRunUnderWay(context_->BaseFolder());
    if (onlyFolder_) DiscardBackup(backupFolder_);
  }
  SaveAccount(result);
  ReleaseBase();
  inProgress_ = false;
  if (MayStartAgain(result.outcome)) {
    started_ = false;
    view_.SetButtonsEnabled(true, true);
  }
  return result;
}

// A run refused before it changed anything, for a reason that may pass (the
// base held by another run, the password not given, an export to correct),
// leaves the window as it found it: the operator may wait and start again.
bool ImportRun::MayStartAgain(RunOutcome outcome) const {
  if (purgeReached_) return false;
  return outcome == RunOutcome::BaseInUse || outcome == RunOutcome::CheckFailed ||
         (outcome == RunOutcome::NotConfirmed && started_);
}

void ImportRun::BackUpBeforePurge(std::function<void(const std::string&)> made) { backupMade_ = std::move(made); }

void ImportRun::BackUp(stages::RunContext& run) {
  BackupPlan plan;
  plan.baseFolder = run.BaseFolder();
  // A SQL server undoes the run's rows itself (the run is one transaction):
  // its backup holds the base folder's files only, the Letters documents.
  onlyFolder_ = run.DB1.connection().IsSqlServer();
  if (!onlyFolder_) {
    // The tables the connection really uses: an alias may lead elsewhere.
    plan.tablesFolder = run.DB1.ResolvedParam("PATH");
    plan.tables = TablesWrittenByARun(run.BaseFolder(), run.DB1.connection().TableNames());
  }
  const std::string backup = BackUpBase(plan, QDateTime::currentDateTime());
  try {
    MarkRunUnderWay(run.BaseFolder(), backup);
  } catch (const platform::FileError&) {
    DiscardBackup(backup);  // nothing was purged: it is not needed
    throw;
  }
  backupFolder_ = backup;
  // Without the rows, such a backup is no way back once the run completed.
  if (onlyFolder_) return;
  account_.SetBackupFolder(backup);
  backupMade_(backup);
}

std::string ImportRun::PrepareBaseFolder(const std::string& baseFolder) {
  recoveredLine_.clear();
  if (!platform::DirectoryExists(baseFolder)) return {};
  try {
    CheckFolderStaysInside(baseFolder, "Letters");
    CheckFolderStaysInside(baseFolder, "NetWork");
  } catch (const platform::FileError& error) {
    return error.what();
  }
  const std::optional<std::string> interrupted = InterruptedRunBackup(baseFolder);
  if (!interrupted) return {};
  try {
    UndoRun(baseFolder, *interrupted);
  } catch (const platform::Error& error) {
    return InterruptedRunNotUndoneMessage(baseFolder, error.what());
  }
  ClearRunUnderWay(baseFolder);
  recoveredLine_ = InterruptedRunUndoneLine(*interrupted);
  return {};
}

std::string ImportRun::UndoIfBackedUp() {
  if (backupFolder_.empty() || !purgeReached_) return {};
  CloseBase();
  try {
    UndoRun(context_->BaseFolder(), backupFolder_);
  } catch (const platform::Error& error) {
    // The sign stays: the next run on this base puts it back first.
    return platform::Ansi(kNotUndone) + error.what() +
           platform::Ansi(
               " Elle le sera au début de la prochaine importation sur cette base, ou par qnimport "
               "restore ") +
           platform::ShownPath(context_->BaseFolder()) + ".";
  }
  ClearRunUnderWay(context_->BaseFolder());
  undone_ = true;
  return platform::Ansi(kBaseRestored);
}

// The run's tables closed and the connection ended, so that nothing of the
// run is written after the base is put back.
void ImportRun::CloseBase() {
  stages::RunContext& run = *context_;
  for (engine::Dataset* dataset :
       std::initializer_list<engine::Dataset*>{&run.T, &run.Query1, &run.QryIDValues, &run.QryUpdateMotConsu,
                                               &run.QryInsertMotConsu, &run.QryT, &run.QryA, &run.QryPMT, &run.QQ}) {
    try {
      dataset->Close();
    } catch (const std::exception&) {
      // Its file is put back whole.
    }
  }
  run.DB1.Disconnect();
}

void ImportRun::SaveAccount(const RunResult& result) {
  if (!purgeReached_) return;
  account_.SetNearestForms(engine::paradox::NearestFormCounts());
  const QDateTime now = QDateTime::currentDateTime();
  account_.SetTimes(startedAt_, now);
  if (result.outcome != RunOutcome::Completed) {
    accountingView_.RunStopped();
    std::string reason = result.outcome == RunOutcome::Interrupted ? platform::Ansi("programme fermé pendant l'importation")
                                                                   : result.message;
    if (!failurePlace_.empty()) reason += " (" + failurePlace_ + ")";
    account_.SetStopReason(reason);
  }
  const RunFiles files = RunFilesIn(context_->BaseFolder(), now);
  try {
    SaveRunFile(files.account, account_.FileText(), platform::Ansi("le compte rendu de l'importation"));
    accountFile_ = files.account;
    SaveRunFile(files.rejects, account_.RejectsText(), platform::Ansi("la liste des enregistrements écartés"));
    rejectsFile_ = files.rejects;
    SaveRunFile(files.report, RunReportHtml(account_, Years(result), files), platform::Ansi("la page du compte rendu"));
    reportFile_ = files.report;
  } catch (const platform::FileError& error) {
    // The run's end is told already; the account's loss is told after it.
    view_.ShowMessage(MessageKind::Error, error.what(), stages::ButtonOk);
  }
}

YearCounts ImportRun::Years(const RunResult& result) {
  YearCounts years;
  CountExportYears(context_->ExportFolder(), years);
  // After a stop the base holds what the run wrote until then: its rows are
  // not counted against the export's.
  if (result.outcome != RunOutcome::Completed) return years;
  try {
    CountBaseYears(context_->Query1, years);
  } catch (const std::exception&) {
    // The page then gives the export's figures only.
    years.baseRead = false;
  }
  return years;
}

bool ImportRun::HoldBaseFolder(const std::string& baseFolder) {
  // A folder that is not there holds no base: the set-up tells.
  if (!platform::DirectoryExists(baseFolder)) return true;
  // A null lock means the folder could not be claimed. Otherwise the lock stays in the member
  // until ReleaseBase, beyond the end of Run.
  folderLock_ = platform::ExclusiveFileLock::TryAcquire(platform::AddBackslash(baseFolder) + kRunLockFileName);
  return folderLock_ != nullptr;
}

RunResult ImportRun::RefuseBaseInUse() {
  const std::string message = platform::Ansi(kBaseInUse);
  view_.ShowMessage(MessageKind::Error, message, stages::ButtonOk);
  return {RunOutcome::BaseInUse, message};
}

void ImportRun::ReleaseBase() {
  // Reached after refusals and failures as well, so there may be no context or no connection yet.
  if (context_ && context_->DB1.Connected()) {
    try {
      context_->DB1.connection().ReleaseBase();
    } catch (const std::exception&) {
      // The server releases it with the connection.
    }
  }
  // Released last, in the reverse of the order in which Run took the two holds.
  folderLock_.reset();
}

void ImportRun::AbandonLogin() { folderLock_.reset(); }

void ImportRun::ConnectWaitingForLogin(engine::Database& database) {
  struct Waiting {
    bool& flag;
    explicit Waiting(bool& f) : flag(f) { flag = true; }
    ~Waiting() { flag = false; }
  } waiting(waitingForLogin_);
  database.Connect();
}

RunResult ImportRun::Run() {
  std::string confirmation = ConfirmationText();
  // The connection is not made yet: the set-up the base folder asks for.
  if (backupDeclined_) confirmation += "\r\r" + NoBackupLine(database::SetsUpASqlServer(view_.BaseFolder()));
  if (view_.ShowMessage(MessageKind::Warning, confirmation, stages::ButtonYes | stages::ButtonNo) !=
      MessageAnswer::Yes) {
    return {RunOutcome::NotConfirmed, {}};
  }
  if (const std::vector<const RequiredExportFile*> missing = MissingExportFiles(view_.ExportFolder());
      !missing.empty()) {
    // All of them at once: the user exports them in one go.
    std::string message;
    for (const RequiredExportFile* file : missing) message += (message.empty() ? "" : "\r") + file->missingMessage;
    view_.ShowMessage(MessageKind::Error, message, stages::ButtonOk);
    return {RunOutcome::MissingExportFile, message};
  }

  started_ = true;
  view_.SetButtonsEnabled(false, false);
  context_ = std::make_unique<stages::RunContext>(session_, view_);
  stages::RunContext& run = *context_;
  accountingView_.ReadFrom(run.ExportFile);

  if (!HoldBaseFolder(run.BaseFolder())) return RefuseBaseInUse();
  if (const std::string refusal = PrepareBaseFolder(run.BaseFolder()); !refusal.empty()) {
    view_.ShowMessage(MessageKind::Error, refusal, stages::ButtonOk);
    return {RunOutcome::Failed, refusal};
  }
  if (!setup_.InitDatabase(run.BaseFolder(), run.DB1)) {
    const std::string message = platform::Ansi(kNoDatabase);
    view_.ShowNoDatabase(message);
    // A file that could not be read or written is said, by its name.
    if (setup_.FileFailure().empty()) return {RunOutcome::NoDatabase, message};
    view_.ShowMessage(MessageKind::Error, setup_.FileFailure(), stages::ButtonOk);
    return {RunOutcome::NoDatabase, setup_.FileFailure()};
  }
  run.IsSqlBase = setup_.IsSqlBase();
  run.TargetDatabaseName = setup_.TargetDatabaseName();
  account_.SetPlaces({view_.ExportFolder(), view_.LettersFolder(), run.BaseFolder(), Flavour(run), {}});
  step_ = platform::Ansi(kConnectionStep);
  view_.Connecting();
  try {
    ConnectWaitingForLogin(run.DB1);
  } catch (const std::exception& error) {
    database::ForgetPassword(run.DB1);
    const std::string message = "Erreur : " + std::string(error.what());
    view_.Beep(stages::BeepKind::Default);
    view_.ShowMessage(MessageKind::Plain, message, stages::ButtonOk);
    return {RunOutcome::ConnectionFailed, message};
  }
  database::ForgetPassword(run.DB1);
  if (!run.DB1.connection().TryHoldBase()) return RefuseBaseInUse();
  view_.CheckingExport();
  if (std::optional<RunResult> refused = CheckBeforePurge(run)) return *refused;

  view_.SetBusy(true);
  platform::SetDateSeparator(kRunDateSeparator);
  run.BindDatasets();
  view_.ClearLog();
  if (setup_.ServerIdentityUnchecked()) view_.AddLogLine(platform::Ansi(kServerIdentityUnchecked));
  if (!recoveredLine_.empty()) view_.AddLogLine(recoveredLine_);
  recoveredLine_.clear();
  if (backupDeclined_) view_.AddLogLine(NoBackupLine(run.DB1.connection().IsSqlServer()));

  view_.StagesPlanned(PlanStages());
  if (backupMade_) BackUp(run);
  engine::paradox::ResetNearestFormCounts();
  purgeReached_ = true;
  step_ = platform::Ansi(kPurgeStep);
  view_.StepStarting(step_, {});
  // From here on, all or nothing: committed at the end of the run.
  run.DB1.connection().BeginRun();
  PurgeBase(run);
  if (PlansLetters()) stages::StartLetterCopiesAhead(run);
  for (const Stage& stage : stages_) {
    step_ = stage.label;
    view_.StepStarting(stage.label, stage.exportFile);
    if (stage.exportFile == stages::export_files::kLetters) NoteMissingLettersFolder(run);
    stage.run(run);
  }

  EndSequence(run);
  return {RunOutcome::Completed, platform::Ansi(kFinished)};
}

std::optional<RunResult> ImportRun::CheckBeforePurge(stages::RunContext& run) {
  if (!checkBeforePurge_) return std::nullopt;
  std::vector<std::string> errors;
  findings_.clear();
  const auto note = [&](const ExportProblem& problem) {
    std::string line = platform::QStringToAnsi(FormatProblem(problem));
    if (problem.severity == ExportProblem::Severity::Error) errors.push_back(line);
    findings_.push_back(std::move(line));
  };
  // The base as the run has connected it, then the export: every error
  // found is told at once.
  for (const ExportProblem& problem : CheckConnectedBase(run.BaseFolder(), run.DB1).problems) note(problem);
  const size_t baseErrors = errors.size();
  ExportCheckOptions options;
  options.sqlBase = run.IsSqlBase;
  options.baseFolder = run.BaseFolder();
  options.yield = [this] { view_.Yield(); };
  checkedRecords_.clear();
  options.counted = [this](const std::string& file, int64_t records) { checkedRecords_[file] = records; };
  for (const ExportProblem& problem : CheckExport(run.ExportFolder(), run.LettersFolder(), options)) note(problem);
  account_.SetCheckWarnings({findings_.begin(), findings_.end()});
  if (errors.empty()) return std::nullopt;

  view_.ClearLog();
  for (const std::string& line : findings_) view_.AddLogLine(line);
  const char* failed = baseErrors == 0               ? kCheckFailed
                       : baseErrors == errors.size() ? kBaseCheckFailed
                                                     : kBothChecksFailed;
  std::string message = platform::QStringToAnsi(QString::fromUtf8(failed).arg(errors.size())) +
                        (errors.size() > kErrorsInBox ? platform::Ansi(", en voici les premières :") : " :");
  for (size_t i = 0; i < errors.size() && i < kErrorsInBox; ++i) message += "\r" + errors[i];
  view_.ShowMessage(MessageKind::Error, message, stages::ButtonOk);
  return RunResult{RunOutcome::CheckFailed, message};
}

std::vector<PlannedStage> ImportRun::PlanStages() {
  std::vector<PlannedStage> plan;
  const std::string exportFolder = platform::AddBackslash(view_.ExportFolder());
  for (const Stage& stage : stages_) {
    PlannedStage planned{stage.label, stage.exportFile, std::nullopt};
    if (const auto checked = checkedRecords_.find(stage.exportFile); checked != checkedRecords_.end()) {
      planned.records = checked->second;
    } else if (const auto path = stage.exportFile.empty()
                                     ? std::nullopt
                                     : platform::FindFileIgnoringCase(exportFolder, stage.exportFile)) {
      planned.records = CountExportRecords(*path);
    }
    plan.push_back(std::move(planned));
  }
  return plan;
}

std::string ImportRun::Flavour(stages::RunContext& run) const {
  if (!run.IsSqlBase) return "paradox";
  const engine::Alias* alias = session_.FindAlias(run.DB1.AliasName());
  if (alias == nullptr) return "sql";
  return platform::QStringToAnsi(platform::AnsiToQString(alias->driver).toLower());
}

// Without its folder no letter has its document: one remark says it, where
// the log gives one line per letter.
void ImportRun::NoteMissingLettersFolder(stages::RunContext& run) {
  const std::optional<int64_t> letters = account_.stages().back().read;
  if (letters.value_or(0) == 0 || platform::DirectoryExists(run.LettersFolder())) return;
  account_.AddRemark("letters_folder_missing",
                     platform::Ansi("le dossier des courriers ") + platform::ShownPath(run.LettersFolder()) +
                         platform::Ansi(" n'existe pas : aucun des ") + std::to_string(*letters) +
                         platform::Ansi(" courriers n'a été importé"));
}

bool ImportRun::PlansLetters() const {
  for (const Stage& stage : stages_) {
    if (stage.exportFile == stages::export_files::kLetters) return true;
  }
  return false;
}

std::string ImportRun::Undo() {
  // Every document copied ahead is taken or gone before the base is put back.
  if (context_) context_->LetterCopies.reset();
  if (!UndoWrites()) return UndoIfBackedUp();
  // The server took the rows back; the documents come back from the backup.
  const std::string documents = UndoIfBackedUp();
  if (!documents.empty() && !undone_) return documents;
  undone_ = true;
  return platform::Ansi(kBaseRestored);
}

bool ImportRun::UndoWrites() {
  if (!context_ || !context_->DB1.Connected()) return false;
  return context_->DB1.connection().RollbackRun();
}

void ImportRun::EndSequence(stages::RunContext& run) {
  step_ = platform::Ansi(kMemoryCleanUp);
  run.DB1.connection().CommitRun();
  view_.StepStarting(platform::Ansi(kMemoryCleanUp), {});
  view_.SetStatus(platform::Ansi(kMemoryCleanUp));
  view_.Yield();
  if (run.ExportFile) run.ExportFile->Close();
  if (!run.IsSqlBase) {
    run.QryPMT.Close();
    run.T.Close();
  }
  Release(run.PatientCorrespondents);
  Release(run.ScratchList);
  Release(run.TableNames);
  Release(run.HeaderFields);
  Release(run.RecordValues);
  run.Consultations.Clear();
  run.ConsultationRowsWritten.Clear();
  run.QryT.Close();
  run.QryInsertMotConsu.Close();
  run.QryUpdateMotConsu.Close();
  run.QryIDValues.Close();
  run.QQ.Close();
  if (run.IsSqlBase) platform::SetShortDateFormat(run.SavedShortDateFormat);
  view_.AddLogLine("Fin");
  view_.SetStatus("");
  view_.SetBusy(false);
  view_.SetButtonsEnabled(false, true);
  view_.ShowMessage(MessageKind::Information, platform::Ansi(kFinished), stages::ButtonOk);
}

}  // namespace app
