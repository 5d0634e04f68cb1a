// The front end's view as the run and the stages see it: every call goes on
// to the front end unchanged, and the log and the steps are also told to
// the run's account.
#pragma once

#include <optional>

#include "app/run/run_account.h"
#include "app/run/run_view.h"
#include "exportfiles/export_file.h"

namespace app {

class AccountingView : public RunView {
 public:
  AccountingView(RunView& view, RunAccount& account) : view_(view), account_(account) {}

  void SetStatus(const std::string& text) override { view_.SetStatus(text); }
  void AddLogLine(const std::string& line) override {
    account_.AddLogLine(line);
    view_.AddLogLine(line);
  }
  void Yield() override { view_.Yield(); }
  stages::MessageAnswer ShowMessage(stages::MessageKind kind, const std::string& text,
                                    stages::MessageButtons buttons) override {
    return view_.ShowMessage(kind, text, buttons);
  }
  bool DebugChecked() override { return view_.DebugChecked(); }
  void UncheckDebug() override { view_.UncheckDebug(); }
  void Beep(stages::BeepKind kind) override { view_.Beep(kind); }
  std::string ExportFolder() override { return view_.ExportFolder(); }
  std::string LettersFolder() override { return view_.LettersFolder(); }
  std::string BaseFolder() override { return view_.BaseFolder(); }
  // Told with the place of the record in the export file being read.
  void RecordSetAside(const stages::SetAside& setAside) override;

  void ClearLog() override {
    account_.ClearLog();
    view_.ClearLog();
  }
  void SetButtonsEnabled(bool importEnabled, bool closeEnabled) override {
    view_.SetButtonsEnabled(importEnabled, closeEnabled);
  }
  void ShowNoDatabase(const std::string& text) override { view_.ShowNoDatabase(text); }
  void SetBusy(bool busy) override { view_.SetBusy(busy); }
  // A stage's records are those the plan counted, else counted here,
  // before it reads them.
  void StepStarting(const std::string& step, const std::string& exportFile) override;
  void StagesPlanned(const std::vector<PlannedStage>& stages) override {
    planned_ = stages;
    view_.StagesPlanned(stages);
  }
  void Connecting() override { view_.Connecting(); }
  void CheckingExport() override { view_.CheckingExport(); }

  // The export file that the stages read, one after the other.
  void ReadFrom(const std::optional<exportfiles::ExportFile>& file) { file_ = &file; }
  // The run stopped: the stage under way is told how far it read.
  void RunStopped();

 private:
  RunView& view_;
  RunAccount& account_;
  std::vector<PlannedStage> planned_;
  const std::optional<exportfiles::ExportFile>* file_ = nullptr;
  std::string stageFile_;
};

}  // namespace app
