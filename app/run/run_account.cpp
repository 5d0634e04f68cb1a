/*
 * Gathers what a run reports while it goes on and turns it into the summary, the log file's text
 * and the CSV of rejected records. StepStarting opens a stage, and log lines, set-aside records
 * and a stop are then charged to the last stage opened, so they must come after their step's
 * start. Outside a stage, log lines are kept but nothing is counted. The text builders only read
 * this state. RunFilesIn chooses the names and SaveRunFile writes one text.
 */
#include "app/run/run_account.h"

#include <QFileInfo>
#include <cctype>

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/whole_file.h"
#include "stages/export_file_names.h"

namespace app {
namespace {

using platform::Ansi;

// The debug mode's trace of each consultation date: no record is lost there.
bool IsDebugTrace(const std::string& line) {
  // With a start position of 0, rfind can match only at the beginning: a line that mentions a
  // conversion further on is not taken for a trace.
  return line.rfind("Conversion de la date", 0) == 0 || line.rfind("La conversion de la date", 0) == 0;
}

// The count a stage's closing line starts with ("12 médecins utilisateurs.").
std::optional<int64_t> ClosingCount(const std::string& line) {
  size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // Eighteen digits always fit in 64 bits, so stoll cannot overflow. The space is required:
  // "12/03" or a bare "12" is no count.
  if (digits == 0 || digits > 18 || digits >= line.size() || line[digits] != ' ') return std::nullopt;
  return std::stoll(line.substr(0, digits));
}

// The question mark stands for a count that is not known, so that it cannot be read as zero.
std::string Number(const std::optional<int64_t>& value) { return value ? std::to_string(*value) : "?"; }

// The stable name of the stage that walks `exportFile`, for scripts.
std::string StageKey(const std::string& exportFile) {
  namespace files = stages::export_files;
  static const std::map<std::string, std::string> keys = {{files::kUsers, "users"},
                                                          {files::kCorrespondents, "correspondents"},
                                                          {files::kPatients, "patients"},
                                                          {files::kPatientAntecedents, "antecedents"},
                                                          {files::kConsultations, "consultations"},
                                                          {files::kConsultationDetails, "consultation_details"},
                                                          {files::kLetters, "letters"},
                                                          {files::kPrescriptions, "prescriptions"}};
  const auto key = keys.find(exportFile);
  // A file outside the table gets its own name in lower case as key; the detour through QString
  // lets accented letters be lowered too.
  return key != keys.end() ? key->second : platform::QStringToAnsi(platform::AnsiToQString(exportFile).toLower());
}

std::string FateText(stages::RecordFate fate, int64_t count) {
  // French takes the plural from two on, so 0 and 1 both stay singular.
  const char* plural = count > 1 ? "s" : "";
  switch (fate) {
    case stages::RecordFate::Merged: return Ansi("fusionné") + plural;
    case stages::RecordFate::Skipped: return Ansi("écarté") + plural;
    case stages::RecordFate::Refused: return Ansi("refusé") + plural;
  }
  return {};
}

std::string SetAsideText(const StageAccount& stage) {
  return std::to_string(stage.merged) + Ansi(" fusionnés + ") + std::to_string(stage.skipped) + Ansi(" écartés + ") +
         std::to_string(stage.refused) + Ansi(" refusés");
}

// Words one of three cases: a stage stopped on the way, one that ended without a closing count,
// and one that ended normally. In the last, 100 records read with SetAside() at 6 give "100 lus =
// 94 importés +" and then the three set-aside counts, so the reader can check the sum.
std::string StageLine(const StageAccount& stage) {
  std::string line = "  " + stage.label + " : ";
  if (stage.stopped) {
    line += std::to_string(stage.readAtStop) + " lus sur " + Number(stage.read) + Ansi(", étape arrêtée");
    // With no record read there is nothing to break down, so the line ends here.
    if (stage.readAtStop == 0) return line + Ansi(" avant son premier enregistrement");
    line += stage.stoppedInRecord ? Ansi(" pendant l'enregistrement ") + std::to_string(stage.readAtStop)
                                  : Ansi(" après la lecture de son fichier");
    return line + " : " + Number(stage.Imported()) + Ansi(" importés + ") + SetAsideText(stage);
  }
  line += Number(stage.read) + " lus";
  if (!stage.counted) {
    // Ended without its closing line: how far it went is unknown.
    line += Ansi(", étape arrêtée avant sa fin (jusque-là ") + SetAsideText(stage) + ")";
  } else {
    // On this path Imported() has a value exactly when `read` has one, which makes the dereference
    // valid.
    if (stage.read) line += " = " + std::to_string(*stage.Imported()) + Ansi(" importés +");
    line += " " + SetAsideText(stage);
    // The closing count is shown only when it disagrees with the computed one or when there is
    // none to compare with. Testing `read` first keeps an empty Imported() from being
    // dereferenced.
    if (!stage.read || *stage.counted != *stage.Imported()) {
      line += Ansi(" (ligne de compte : ") + std::to_string(*stage.counted) + ")";
    }
  }
  if (stage.reported > 0) line += " ; " + std::to_string(stage.reported) + Ansi(" ligne(s) au journal");
  return line;
}

std::string RecordPlace(const SetAsideRecord& record) {
  std::string place = Ansi("n°") + std::to_string(record.record) + " ligne " + std::to_string(record.line);
  if (!record.code.empty()) place += " code " + record.code;
  if (!record.detail.empty()) place += " (" + record.detail + ")";
  return place;
}

// "    3 écartés, consultation sans date : n°17 ligne 18 code 1234 ; ..."
std::string ReasonLine(const ReasonAccount& reason) {
  std::string line =
      "    " + std::to_string(reason.count) + " " + FateText(reason.fate, reason.count) + ", " + reason.text + " : ";
  for (size_t i = 0; i < reason.examples.size(); ++i) line += (i ? " ; " : "") + RecordPlace(reason.examples[i]);
  // `count` goes on rising once the examples are full; the dots tell that more records exist than
  // are listed.
  if (reason.count > static_cast<int64_t>(reason.examples.size())) line += " ; ...";
  return line;
}

// A value of the rejects file, quoted as the export quotes its texts when
// it holds a separator, a quote or a line break.
std::string CsvValue(const std::string& value) {
  // A plain value goes out bare. Otherwise it is wrapped in quotes and its own quotes are doubled:
  // 12"B becomes "12""B".
  if (value.find_first_of(";\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A log line's own line breaks (a lone CR in the window) as CR LF.
std::string WithCrLf(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r' || line[i] == '\n') {
      out += "\r\n";
      // Steps over the LF of a CR LF pair, which would otherwise come out as two line breaks.
      if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') ++i;
    } else {
      out += line[i];
    }
  }
  return out + "\r\n";
}

}  // namespace

// Empties the lines only: the stages and their counts stay.
void RunAccount::ClearLog() { log_.clear(); }

void RunAccount::AddLogLine(const std::string& line) {
  log_.push_back(line);
  // The line is already in the log at this point; what follows only concerns the stage's counts. A
  // debug trace must not get further, or it would cancel a closing count already seen.
  if (!inStage_ || stages_.empty() || IsDebugTrace(line)) return;
  StageAccount& stage = stages_.back();
  // The closing line is the stage's last: a count seen earlier was a record's line.
  if (stage.counted) ++stage.reported;
  // For the lines "3 fiches", "Date illisible", "12 fiches": 3 is first taken as the closing
  // count; the second line shows that it was not, so both lines are reported and the count is
  // cleared; 12 then becomes the count. The stage ends with `reported` at 2 and `counted` at 12.
  stage.counted = ClosingCount(line);
  if (!stage.counted) ++stage.reported;
}

void RunAccount::StepStarting(const std::string& step, const std::string& exportFile, std::optional<int64_t> records) {
  // An empty export file marks a step that is no stage. The flag then goes down, so that later
  // lines are not charged to the stage before it.
  inStage_ = !exportFile.empty();
  if (!inStage_) return;
  StageAccount stage;
  stage.label = step;
  stage.key = StageKey(exportFile);
  stage.exportFile = exportFile;
  stage.read = records;
  stages_.push_back(std::move(stage));
}

void RunAccount::RecordSetAside(const stages::SetAside& setAside, int64_t record, int64_t line) {
  if (!inStage_ || stages_.empty()) return;
  StageAccount& stage = stages_.back();
  switch (setAside.fate) {
    case stages::RecordFate::Merged: ++stage.merged; break;
    case stages::RecordFate::Skipped: ++stage.skipped; break;
    case stages::RecordFate::Refused: ++stage.refused; break;
  }
  // Records are grouped by fate and reason key together, so one key met under two fates makes two
  // entries. New entries go at the end, which keeps the reasons in the order they were first met.
  size_t index = 0;
  while (index < stage.reasons.size() &&
         (stage.reasons[index].fate != setAside.fate || stage.reasons[index].key != setAside.reason.key)) {
    ++index;
  }
  if (index == stage.reasons.size()) {
    stage.reasons.push_back({setAside.fate, setAside.reason.key, Ansi(setAside.reason.text), 0, {}});
  }
  ReasonAccount& reason = stage.reasons[index];
  ++reason.count;
  SetAsideRecord where{record, line, setAside.code, setAside.detail};
  // The example is copied before the next line moves `where` away; the two lines cannot be
  // swapped. The rejects hold the reason's index rather than its address, since the vector may
  // reallocate as it grows. Merged records are not rejects and stay out of that list.
  if (reason.examples.size() < kExamplesPerReason) reason.examples.push_back(where);
  if (setAside.fate != stages::RecordFate::Merged) stage.rejects.emplace_back(index, std::move(where));
}

void RunAccount::StageStopped(int64_t read, bool inRecord) {
  if (!inStage_ || stages_.empty()) return;
  StageAccount& stage = stages_.back();
  stage.stopped = true;
  stage.readAtStop = read;
  // Without a record read there is none to have stopped in, whatever the caller says; Imported()
  // would otherwise subtract one from nothing.
  stage.stoppedInRecord = inRecord && read > 0;
}

std::optional<int64_t> StageAccount::Imported() const {
  // The record under way at the stop counts neither as imported nor as set aside: 50 read, 4 set
  // aside and a stop inside the 50th give 45.
  if (stopped) return readAtStop - SetAside() - (stoppedInRecord ? 1 : 0);
  if (!read) return std::nullopt;
  return *read - SetAside();
}

// Decided by the lines reported in the log, not by the skipped and refused counters: records set
// aside without a log line do not make it true.
bool RunAccount::SkippedOrRefused() const {
  for (const StageAccount& stage : stages_) {
    if (stage.reported > 0) return true;
  }
  return false;
}

int64_t RunAccount::Refused() const {
  int64_t refused = 0;
  for (const StageAccount& stage : stages_) refused += stage.refused;
  return refused;
}

std::vector<std::string> RunAccount::Summary() const {
  std::vector<std::string> lines{Ansi("Bilan de l'importation, par étape :")};
  for (const StageAccount& stage : stages_) {
    lines.push_back(StageLine(stage));
    for (const ReasonAccount& reason : stage.reasons) lines.push_back(ReasonLine(reason));
  }
  for (const RunRemark& remark : remarks_) lines.push_back("Remarque : " + remark.text);
  std::string nearest;
  // The heading ends with a colon, hence the space before the first table and commas before the
  // others, as in " PATIENTS 3, LETTERS 1". An empty list is worded as "aucun", so the line is
  // present in every summary.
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

// The summary gives only the number of check warnings; their full lines come last, and without any
// the text ends with the summary.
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

std::string RunAccount::RejectsText() const {
  std::string text = "fichier;enregistrement;ligne;code;raison\r\n";
  for (const StageAccount& stage : stages_) {
    for (const auto& [reasonIndex, record] : stage.rejects) {
      std::string reason = stage.reasons[reasonIndex].text;
      // The detail joins the reason before the quoting, so a semicolon in it stays inside the last
      // column.
      if (!record.detail.empty()) reason += " : " + record.detail;
      text += CsvValue(stage.exportFile) + ";" + std::to_string(record.record) + ";" + std::to_string(record.line) +
              ";" + CsvValue(record.code) + ";" + CsvValue(reason) + "\r\n";
    }
  }
  return text;
}

RunFiles RunFilesIn(const std::string& baseFolder, const QDateTime& now) {
  const std::string stem =
      platform::AddBackslash(baseFolder) + "qnimport-" + now.toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
  std::string name = stem;
  // Only the .log name is tested, and the other two files follow it, so the three share one stem.
  // When the plain name is taken the next tried ends in "-2", then "-3".
  for (int suffix = 2; QFileInfo::exists(platform::PathToQString(name + ".log")); ++suffix) {
    name = stem + "-" + std::to_string(suffix);
  }
  return {name + ".log", name + "-rejets.csv", name + ".html"};
}

// `what` completes "Impossible d'écrire ", so it must be a French noun with its article, already
// in Windows-1252.
void SaveRunFile(const std::string& path, const std::string& text, const std::string& what) {
  if (const int error = platform::WriteWholeFile(path, text)) {
    throw platform::FileError(Ansi("Impossible d'écrire ") + what + " " + platform::ShownPath(path) + " : " +
                              platform::IoErrorText(error));
  }
}

}  // namespace app
