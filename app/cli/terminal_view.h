// The run's view on a terminal, for `qnimport import`.
//
// Log lines go to the output as they are added. The status line becomes a
// progress display: on a terminal one line redrawn in place (the stage's
// number, the step, records done, records per second, a bar when the step's
// record count is known, the whole run's share, its time so far and the
// time left); otherwise plain lines, at most one a second per step.
//
// Message boxes: a box with only an OK button is printed (an error box on
// the error stream, any other on the output) and not waited for. A question
// (Yes/No) is asked on the terminal when the input is one; otherwise it
// takes the answer No, except the run's confirmation, answered Yes by --yes.
//
// Texts of the run are Windows-1252; the terminal gets UTF-8.
#pragma once

#include <QElapsedTimer>
#include <cstdio>
#include <optional>
#include <string>

#include "app/run/run_progress.h"
#include "app/run/run_view.h"
#include "database/sql_login.h"

namespace app {

// UTF-8 for the terminal, a lone CR (a line break of a box's text) as a new
// line.
std::string ForTerminal(const std::string& ansi);

struct TerminalSettings {
  std::string exportFolder;  // paths, as given
  std::string lettersFolder;
  std::string baseFolder;
  bool confirmed = false;     // --yes
  bool debug = false;         // --debug: the Debug box ticked at the start
};

struct TerminalStreams {
  FILE* out = stdout;
  FILE* err = stderr;
  FILE* in = stdin;
  bool outIsTerminal = false;  // draw the progress line in place
  bool inIsTerminal = false;   // questions and the password are asked
};

class TerminalView : public RunView, public database::PasswordSource {
 public:
  TerminalView(TerminalSettings settings, TerminalStreams streams);
  ~TerminalView() override;

  // Whether this text was already printed on the error stream.
  bool PrintedOnErrorStream(const std::string& ansiText) const;

  // stages::View
  void SetStatus(const std::string& text) override;
  void AddLogLine(const std::string& line) override;
  void Yield() override {}
  stages::MessageAnswer ShowMessage(stages::MessageKind kind, const std::string& text,
                                    stages::MessageButtons buttons) override;
  bool DebugChecked() override { return settings_.debug; }
  void UncheckDebug() override { settings_.debug = false; }
  void Beep(stages::BeepKind kind) override;
  std::string ExportFolder() override { return settings_.exportFolder; }
  std::string LettersFolder() override { return settings_.lettersFolder; }
  std::string BaseFolder() override { return settings_.baseFolder; }

  // RunView
  void ClearLog() override {}
  void SetButtonsEnabled(bool, bool) override {}
  void ShowNoDatabase(const std::string&) override {}
  void SetBusy(bool) override {}
  void StepStarting(const std::string& step, const std::string& exportFile) override;
  void StagesPlanned(const std::vector<PlannedStage>& stages) override;

  // PasswordSource: asked without echo when the input is a terminal.
  std::optional<std::string> SqlPassword(const std::string& loginName) override;

 private:
  stages::MessageAnswer Ask(const std::string& question);
  void DrawProgress();
  void ClearProgress();
  int TerminalWidth() const;
  double Seconds() const;

  TerminalSettings settings_;
  TerminalStreams streams_;
  std::string lastErrorText_;

  std::string stepAnsi_;
  std::string step_;            // UTF-8
  RunProgress progress_;
  QElapsedTimer clock_;  // the progress's clock
  QElapsedTimer sinceDraw_;
  bool progressShown_ = false;
  bool stepStatusPrinted_ = false;
};

}  // namespace app
