/*
 * Shows an import run on plain C streams and asks its questions there. Step and status calls feed
 * progress_, and DrawProgress turns its figures into a line redrawn in place on a terminal;
 * elsewhere plain lines are printed. Whatever else has to be printed while that line is up must
 * call ClearProgress first, or it would land on the same row. progressShown_ records whether the
 * line is up, and sinceDraw_ limits how often status output appears.
 */
#include "app/cli/terminal_view.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "app/cli/progress_line.h"
#include "app/run/required_export_files.h"
#include "platform/ansi_text.h"
#include "platform/files.h"

namespace app {

using stages::MessageAnswer;
using stages::MessageKind;

namespace {

constexpr qint64 kRedrawIntervalMs = 100;
constexpr qint64 kPlainLineIntervalMs = 1000;

std::string ReadAnswerLine(FILE* in) {
  std::string line;
  for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    line += static_cast<char>(c);
  }
  return line;
}

}  // namespace

std::string ForTerminal(const std::string& ansi) {
  std::string text = platform::AnsiToUtf8(ansi);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A bare CR would send the cursor back and let the next text overwrite the line. CR LF gives
    // one newline, not two: "a\r\nb" becomes "a\nb".
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TerminalView::TerminalView(TerminalSettings settings, TerminalStreams streams)
    : settings_(std::move(settings)), streams_(streams) {
  // Only clock_ starts here. sinceDraw_ stays invalid until something is drawn, which SetStatus
  // reads as permission to draw at once.
  clock_.start();
}

// Erases a line still on show, so the streams must outlive the view.
TerminalView::~TerminalView() { ClearProgress(); }

bool TerminalView::PrintedOnErrorStream(const std::string& ansiText) const {
  // Compares with the last error box only, and in the run's own encoding, before conversion for
  // the terminal.
  return !lastErrorText_.empty() && lastErrorText_ == ansiText;
}

double TerminalView::Seconds() const { return clock_.elapsed() / 1000.0; }

int TerminalView::TerminalWidth() const {
  winsize size{};
  if (ioctl(fileno(streams_.out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    // One column stays free so that the line does not wrap; a carriage return would then go back
    // only to the start of the second row. 80 columns give 79, also the width used when the size
    // is unknown.
    return size.ws_col - 1;
  }
  return 79;
}

void TerminalView::StagesPlanned(const std::vector<PlannedStage>& stages) { progress_.Plan(stages, Seconds()); }

void TerminalView::StepStarting(const std::string& step, const std::string&) {
  // Both forms are kept: the original to compare with later status texts, the UTF-8 one to print.
  stepAnsi_ = step;
  step_ = platform::AnsiToUtf8(step);
  progress_.StepStarting(step, Seconds());
  stepStatusPrinted_ = false;
  if (streams_.outIsTerminal) {
    DrawProgress();
  } else {
    std::fprintf(streams_.out, "%s\n", step_.c_str());
    std::fflush(streams_.out);
  }
}

void TerminalView::SetStatus(const std::string& text) {
  if (text.empty()) {
    ClearProgress();
    return;
  }
  // progress_ receives every non-empty text, even those the intervals below keep off the screen,
  // so its figures do not depend on the drawing rate.
  progress_.StatusSet(text);
  if (streams_.outIsTerminal) {
    if (!sinceDraw_.isValid() || sinceDraw_.elapsed() >= kRedrawIntervalMs) DrawProgress();
    return;
  }
  if (text == stepAnsi_) return;  // already printed as the step's line
  // The first status of a step is printed without waiting. The flag is tested first, so sinceDraw_
  // is read only once it has been started.
  if (!stepStatusPrinted_ || sinceDraw_.elapsed() >= kPlainLineIntervalMs) {
    std::fprintf(streams_.out, "%s\n", ForTerminal(text).c_str());
    std::fflush(streams_.out);
    stepStatusPrinted_ = true;
    sinceDraw_.start();
  }
}

void TerminalView::DrawProgress() {
  const RunProgress::Figures figures = progress_.At(Seconds());
  Progress progress;
  progress.step = step_;
  progress.done = figures.done;
  progress.total = figures.total;
  progress.seconds = figures.stepSeconds;
  progress.stage = figures.stage;
  progress.stages = figures.stages;
  progress.overall = figures.overall;
  progress.elapsed = figures.elapsed;
  progress.remaining = figures.remaining;
  // Returns to the first column and erases to the end of the row, so a shorter line leaves no
  // remains of the longer one. No newline follows: the next drawing reuses the row.
  std::fprintf(streams_.out, "\r\033[K%s", FormatProgress(progress, TerminalWidth()).c_str());
  std::fflush(streams_.out);
  progressShown_ = true;
  sinceDraw_.start();
}

void TerminalView::ClearProgress() {
  // The flag is set only by drawing on a terminal, so redirected output gets no escape sequence
  // from here.
  if (!progressShown_) return;
  std::fprintf(streams_.out, "\r\033[K");
  std::fflush(streams_.out);
  progressShown_ = false;
}

void TerminalView::AddLogLine(const std::string& line) {
  // Must be read before ClearProgress, which resets it.
  const bool redraw = progressShown_;
  ClearProgress();
  std::fprintf(streams_.out, "%s\n", ForTerminal(line).c_str());
  std::fflush(streams_.out);
  if (redraw) DrawProgress();
}

MessageAnswer TerminalView::ShowMessage(MessageKind kind, const std::string& text,
                                        stages::MessageButtons buttons) {
  ClearProgress();
  if (buttons & (stages::ButtonYes | stages::ButtonNo)) {
    // The confirmation, maybe followed by what going without a backup means.
    if (settings_.confirmed && text.rfind(ConfirmationText(), 0) == 0) return MessageAnswer::Yes;
    return Ask(text);
  }
  FILE* stream = kind == MessageKind::Error ? streams_.err : streams_.out;
  std::fprintf(stream, "%s\n", ForTerminal(text).c_str());
  std::fflush(stream);
  if (stream == streams_.err) lastErrorText_ = text;
  // Nothing is waited for: a box with OK or with no button at all answers Ok, and any other
  // answers Cancel.
  return (buttons & stages::ButtonOk) || buttons == 0 ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

MessageAnswer TerminalView::Ask(const std::string& question) {
  std::fprintf(streams_.out, "%s\n", ForTerminal(question).c_str());
  if (!streams_.inIsTerminal) {
    std::fprintf(streams_.out, "-> Non (pas de terminal pour répondre)\n");
    std::fflush(streams_.out);
    return MessageAnswer::No;
  }
  for (;;) {
    std::fprintf(streams_.out, "[o/n] ");
    std::fflush(streams_.out);
    if (std::feof(streams_.in)) return MessageAnswer::Closed;
    const std::string answer = platform::UpperAscii(platform::Trim(ReadAnswerLine(streams_.in)));
    if (answer == "O" || answer == "OUI" || answer == "Y" || answer == "YES") return MessageAnswer::Yes;
    if (answer == "N" || answer == "NON" || answer == "NO") return MessageAnswer::No;
    // An unknown answer asks again unless the input has ended. The words are tested first, so a
    // last line without a newline still counts.
    if (std::feof(streams_.in)) return MessageAnswer::Closed;
  }
}

void TerminalView::Beep(stages::BeepKind) {
  // Keeps the bell character out of redirected output.
  if (!streams_.outIsTerminal) return;
  std::fputc('\a', streams_.out);
  std::fflush(streams_.out);
}

std::optional<std::string> TerminalView::SqlPassword(const std::string& loginName) {
  if (!streams_.inIsTerminal) return std::nullopt;
  ClearProgress();
  std::fprintf(streams_.out, "Mot de passe SQL de %s : ", platform::AnsiToUtf8(loginName).c_str());
  std::fflush(streams_.out);
  const int fd = fileno(streams_.in);
  termios saved{};
  const bool canHide = tcgetattr(fd, &saved) == 0;
  if (canHide) {
    termios hidden = saved;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &hidden);
  }
  std::string password = ReadAnswerLine(streams_.in);
  // Echo comes back before anything else is printed, and only if the earlier settings could be
  // read. The newline after it replaces the one the user typed unseen.
  if (canHide) tcsetattr(fd, TCSAFLUSH, &saved);
  std::fprintf(streams_.out, "\n");
  std::string ansi = platform::Utf8ToAnsi(password);
  std::fill(password.begin(), password.end(), '\0');
  return ansi;
}

}  // namespace app
