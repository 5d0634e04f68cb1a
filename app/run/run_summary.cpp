/*
 * Turns the end of a run into one indented JSON object. Small helpers convert each kind of value,
 * StageObject builds one entry per stage from them, and RunSummaryJson puts everything together.
 * The account supplies the stages, remarks and folders when there is one; otherwise the folders
 * come from RunEnd and the lists stay empty. The same top-level keys are written in both cases.
 */
#include "app/run/run_summary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/ansi_text.h"
#include "platform/path_text.h"

namespace app {
namespace {

QJsonValue Text(const std::string& ansi) { return platform::AnsiToQString(ansi); }
QJsonValue PathOrNull(const std::string& path) { return path.empty() ? QJsonValue() : platform::PathToQString(path); }
// ISODate writes no offset for a plain local time, so the time is first given its own offset
// explicitly: 10:00 in a UTC+2 zone ends in "+02:00". An invalid time becomes null.
QJsonValue Time(const QDateTime& time) {
  return time.isValid() ? QJsonValue(time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate)) : QJsonValue();
}
// Null means the count is not known, which a script can tell from a real 0.
QJsonValue Count(const std::optional<int64_t>& value) {
  return value ? QJsonValue(static_cast<qint64>(*value)) : QJsonValue();
}

// Only reasons of the given fate are kept. insert replaces an existing key, so two reasons with
// the same key and fate would leave only the last count.
QJsonObject ByReason(const StageAccount& stage, stages::RecordFate fate) {
  QJsonObject counts;
  for (const ReasonAccount& reason : stage.reasons) {
    if (reason.fate == fate) counts.insert(QString::fromStdString(reason.key), static_cast<qint64>(reason.count));
  }
  return counts;
}

// "records_in_file" comes from the stage's `read` field, while "read" comes from ReadSoFar().
// "completed" needs both a stage that did not stop and a value in `counted`.
QJsonObject StageObject(const StageAccount& stage) {
  return QJsonObject{{"key", QString::fromStdString(stage.key)},
                     {"label", Text(stage.label)},
                     {"export_file", Text(stage.exportFile)},
                     {"records_in_file", Count(stage.read)},
                     {"completed", !stage.stopped && stage.counted.has_value()},
                     {"read", Count(stage.ReadSoFar())},
                     {"imported", Count(stage.Imported())},
                     {"merged", static_cast<qint64>(stage.merged)},
                     {"skipped", static_cast<qint64>(stage.skipped)},
                     {"refused", static_cast<qint64>(stage.refused)},
                     {"merged_by_reason", ByReason(stage, stages::RecordFate::Merged)},
                     {"skipped_by_reason", ByReason(stage, stages::RecordFate::Skipped)},
                     {"refused_by_reason", ByReason(stage, stages::RecordFate::Refused)}};
}

}  // namespace

// The keys do not all follow the enumerators: Failed gives "stopped" and Refused gives
// "already_run". A new outcome needs its case here, or it comes out as "unknown".
std::string OutcomeKey(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::NotConfirmed: return "not_confirmed";
    case RunOutcome::MissingExportFile: return "missing_export_file";
    case RunOutcome::NoDatabase: return "no_database";
    case RunOutcome::ConnectionFailed: return "connection_failed";
    case RunOutcome::Failed: return "stopped";
    case RunOutcome::Interrupted: return "interrupted";
    case RunOutcome::Completed: return "completed";
    case RunOutcome::Refused: return "already_run";
    case RunOutcome::BaseInUse: return "base_in_use";
    case RunOutcome::CheckFailed: return "check_failed";
  }
  return "unknown";
}

std::string RunSummaryJson(const ImportRun& run, const RunEnd& end) {
  const RunAccount* account = run.HasAccount() ? &run.account() : nullptr;
  QJsonArray exitReasons;
  for (const std::string& reason : end.exitReasons) exitReasons.append(QString::fromStdString(reason));
  QJsonArray stages;
  QJsonObject nearestForms;
  QJsonArray remarks;
  QJsonArray checkWarnings;
  // Flavour and backup folder start empty and so come out as null, unless the account's places
  // replace the whole set below.
  RunPlaces places{end.exportFolder, end.lettersFolder, end.baseFolder, {}, {}};
  if (account != nullptr) {
    places = account->places();
    for (const StageAccount& stage : account->stages()) stages.append(StageObject(stage));
    // A JSON object's key must be a QString, so the table name goes through Text and back out of
    // its QJsonValue.
    for (const auto& [table, count] : account->nearestForms())
      nearestForms.insert(Text(table).toString(), static_cast<qint64>(count));
    for (const RunRemark& remark : account->remarks()) {
      remarks.append(QJsonObject{{"key", QString::fromStdString(remark.key)}, {"text", Text(remark.text)}});
    }
    for (const std::string& warning : account->checkWarnings()) checkWarnings.append(Text(warning));
  }
  const QJsonObject summary{
      {"format", 1},
      {"started", Time(end.started)},
      {"finished", Time(end.finished)},
      {"exit_status", end.exitStatus},
      {"exit_reasons", exitReasons},
      {"outcome", QString::fromStdString(OutcomeKey(end.outcome))},
      {"message", Text(end.message)},
      {"export_folder", PathOrNull(places.exportFolder)},
      {"letters_folder", PathOrNull(places.lettersFolder)},
      {"base", QJsonObject{{"folder", PathOrNull(places.baseFolder)},
                           {"flavour", places.flavour.empty() ? QJsonValue() : Text(places.flavour)}}},
      {"backup_folder", PathOrNull(places.backupFolder)},
      {"account_file", PathOrNull(run.accountFile())},
      {"rejects_file", PathOrNull(run.rejectsFile())},
      {"report_file", PathOrNull(run.reportFile())},
      {"stages", stages},
      {"nearest_forms", nearestForms},
      {"remarks", remarks},
      {"check_warnings", checkWarnings}};
  return QJsonDocument(summary).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace app
