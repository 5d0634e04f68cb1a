// The scripted view with what the run driver asks of a front end besides:
// the buttons, the base folder field, the busy signs, the steps.
#pragma once

#include <string>
#include <vector>

#include "app/run/run_view.h"
#include "tests/support/scripted_view.h"

namespace testing_support {

// A run view that hands the calls it shares with ScriptedView to script_, so a test scripts the
// answers and reads log, status and messages through script(). What only the run driver asks for
// is recorded here and read back through the plain getters.
class ScriptedRunView : public app::RunView {
 public:
  ScriptedView& script() { return script_; }

  // Buttons, busy sign and no-database text keep only the last value set, so after a run they show
  // the state it left behind, not what they were meanwhile.
  bool ImportEnabled() const { return importEnabled_; }
  bool CloseEnabled() const { return closeEnabled_; }
  bool Busy() const { return busy_; }
  int LogClears() const { return logClears_; }
  const std::string& NoDatabaseText() const { return noDatabaseText_; }
  const std::vector<std::string>& Steps() const { return steps_; }

  void SetStatus(const std::string& text) override { script_.SetStatus(text); }
  void AddLogLine(const std::string& line) override { script_.AddLogLine(line); }
  void Yield() override { script_.Yield(); }
  stages::MessageAnswer ShowMessage(stages::MessageKind kind, const std::string& text,
                                    stages::MessageButtons buttons) override {
    return script_.ShowMessage(kind, text, buttons);
  }
  bool DebugChecked() override { return script_.DebugChecked(); }
  void UncheckDebug() override { script_.UncheckDebug(); }
  void Beep(stages::BeepKind kind) override { script_.Beep(kind); }
  std::string ExportFolder() override { return script_.ExportFolder(); }
  std::string LettersFolder() override { return script_.LettersFolder(); }
  std::string BaseFolder() override { return script_.BaseFolder(); }

  // Empties the scripted log as well as counting, so LogLines() holds only what was logged since
  // the last clear. Status history, messages and unused answers stay.
  void ClearLog() override {
    ++logClears_;
    script_.ClearLogLines();
  }
  void SetButtonsEnabled(bool importEnabled, bool closeEnabled) override {
    importEnabled_ = importEnabled;
    closeEnabled_ = closeEnabled;
  }
  void ShowNoDatabase(const std::string& text) override { noDatabaseText_ = text; }
  void SetBusy(bool busy) override { busy_ = busy; }
  // Keeps the step names in the order they start, repeats included; the second argument is
  // dropped.
  void StepStarting(const std::string& step, const std::string&) override {
    steps_.push_back(step);
  }

 private:
  ScriptedView script_;
  bool importEnabled_ = true;
  bool closeEnabled_ = true;
  bool busy_ = false;
  int logClears_ = 0;
  std::string noDatabaseText_;
  std::vector<std::string> steps_;
};

}  // namespace testing_support
