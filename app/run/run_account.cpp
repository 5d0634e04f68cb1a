#include "app/run/run_account.h"

#include <QFileInfo>
#include <cctype>

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/whole_file.h"

namespace app {
namespace {

using platform::Ansi;

// The debug mode's trace of each consultation date: no record is lost there.
bool IsDebugTrace(const std::string& line) {
  return line.rfind("Conversion de la date", 0) == 0 || line.rfind("La conversion de la date", 0) == 0;
}

// The count a stage's closing line starts with ("12 médecins utilisateurs.").
std::optional<int64_t> ClosingCount(const std::string& line) {
  size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  if (digits == 0 || digits > 18 || digits >= line.size() || line[digits] != ' ') return std::nullopt;
  return std::stoll(line.substr(0, digits));
}

std::string Number(const std::optional<int64_t>& value) { return value ? std::to_string(*value) : "?"; }

std::string StageLine(const StageAccount& stage) {
  std::string line = "  " + stage.label + " : " + Number(stage.read) + " lus";
  const std::string setAsideText = std::to_string(stage.merged) + Ansi(" fusionnés + ") +
                                   std::to_string(stage.skipped) + Ansi(" écartés + ") +
                                   std::to_string(stage.refused) + Ansi(" refusés");
  const int64_t setAside = stage.merged + stage.skipped + stage.refused;
  if (!stage.counted) {
    // A stage stopped before its closing line: how far it went is unknown,
    // so no figure of records imported is given.
    line += Ansi(", étape arrêtée avant sa fin (jusque-là ") + setAsideText + ")";
  } else {
    if (stage.read) line += " = " + std::to_string(*stage.read - setAside) + Ansi(" importés +");
    line += " " + setAsideText;
    if (!stage.read || *stage.counted != *stage.read - setAside) {
      line += Ansi(" (ligne de compte : ") + std::to_string(*stage.counted) + ")";
    }
  }
  if (stage.reported > 0) line += " ; " + std::to_string(stage.reported) + Ansi(" ligne(s) au journal");
  return line;
}

// A log line's own line breaks (a lone CR in the window) as CR LF.
std::string WithCrLf(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r' || line[i] == '\n') {
      out += "\r\n";
      if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') ++i;
    } else {
      out += line[i];
    }
  }
  return out + "\r\n";
}

}  // namespace

void RunAccount::ClearLog() { log_.clear(); }

void RunAccount::AddLogLine(const std::string& line) {
  log_.push_back(line);
  if (!inStage_ || stages_.empty() || IsDebugTrace(line)) return;
  StageAccount& stage = stages_.back();
  // The closing line is the stage's last: a count seen earlier was a record's line.
  if (stage.counted) ++stage.reported;
  stage.counted = ClosingCount(line);
  if (!stage.counted) ++stage.reported;
}

void RunAccount::StepStarting(const std::string& step, bool isStage, std::optional<int64_t> records) {
  inStage_ = isStage;
  if (isStage) stages_.push_back({step, records, std::nullopt, 0});
}

void RunAccount::RecordSetAside(stages::RecordFate fate) {
  if (!inStage_ || stages_.empty()) return;
  StageAccount& stage = stages_.back();
  switch (fate) {
    case stages::RecordFate::Merged: ++stage.merged; break;
    case stages::RecordFate::Skipped: ++stage.skipped; break;
    case stages::RecordFate::Refused: ++stage.refused; break;
  }
}

bool RunAccount::SkippedOrRefused() const {
  for (const StageAccount& stage : stages_) {
    if (stage.reported > 0) return true;
  }
  return false;
}

std::vector<std::string> RunAccount::Summary() const {
  std::vector<std::string> lines{Ansi("Bilan de l'importation, par étape :")};
  for (const StageAccount& stage : stages_) lines.push_back(StageLine(stage));
  std::string nearest;
  for (const auto& [table, count] : nearestForms_) {
    nearest += (nearest.empty() ? " " : ", ") + table + " " + std::to_string(count);
  }
  lines.push_back(Ansi("Caractères remplacés par leur forme la plus proche (page de code de la table) :") +
                  (nearest.empty() ? Ansi(" aucun") : nearest));
  if (!checkWarnings_.empty()) {
    lines.push_back(Ansi("Vérification avant la purge : ") + std::to_string(checkWarnings_.size()) +
                    Ansi(" avertissement(s), à la fin du compte rendu"));
  }
  if (!stopReason_.empty()) lines.push_back(Ansi("Importation arrêtée avant la fin : ") + stopReason_);
  return lines;
}

std::string RunAccount::FileText() const {
  std::string text;
  for (const std::string& line : log_) text += WithCrLf(line);
  text += "\r\n";
  for (const std::string& line : Summary()) text += WithCrLf(line);
  if (checkWarnings_.empty()) return text;
  text += "\r\n" + WithCrLf(Ansi("Avertissements de la vérification avant la purge :"));
  for (const std::string& warning : checkWarnings_) text += WithCrLf(warning);
  return text;
}

std::string SaveRunAccount(const std::string& baseFolder, const RunAccount& account, const QDateTime& now) {
  const std::string stem =
      platform::AddBackslash(baseFolder) + "qnimport-" + now.toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
  std::string path = stem + ".log";
  for (int suffix = 2; QFileInfo::exists(platform::AnsiToQString(path)); ++suffix) {
    path = stem + "-" + std::to_string(suffix) + ".log";
  }
  const std::string text = account.FileText();
  if (const int error = platform::WriteWholeFile(path, text)) {
    throw platform::FileError(Ansi("Impossible d'écrire le compte rendu de l'importation ") + path + " : " +
                              platform::IoErrorText(error));
  }
  return path;
}

}  // namespace app
