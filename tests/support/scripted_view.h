// A view for tests: it records every call and answers message boxes from a
// script.
//
//   ScriptedView view;
//   view.Answer(stages::MessageAnswer::Yes);   // the next question
//   ... run ...
//   EXPECT_EQ(view.LogLines().back(), "Fin");
//   EXPECT_EQ(view.Messages()[0].kind, stages::MessageKind::Warning);
//
// A box with only an OK button answers Ok without taking from the script; a
// question met with an empty script answers Ok when it offers OK, else No.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "stages/view.h"

namespace testing_support {

class ScriptedView : public stages::View {
 public:
  struct Message {
    stages::MessageKind kind;
    std::string text;  // Windows-1252, as the run gave it
    stages::MessageButtons buttons;
    stages::MessageAnswer answer;
  };

  // Answers for the next questions (boxes with more than an OK button).
  void Answer(stages::MessageAnswer answer) { answers_.push_back(answer); }
  void SetDebugChecked(bool checked) { debug_ = checked; }
  // The user closes the program during the nth Yield from now: it raises
  // platform::Error, as the window's closing does.
  void CloseAtYield(int n) { closeAtYield_ = yields_ + n; }
  void SetFolders(std::string exportFolder, std::string lettersFolder, std::string baseFolder);

  const std::string& Status() const { return status_; }
  const std::vector<std::string>& StatusHistory() const { return statusHistory_; }
  const std::vector<std::string>& LogLines() const { return log_; }
  void ClearLogLines() { log_.clear(); }
  const std::vector<Message>& Messages() const { return messages_; }
  int YieldCount() const { return yields_; }
  const std::vector<stages::BeepKind>& Beeps() const { return beeps_; }

  void SetStatus(const std::string& text) override;
  void AddLogLine(const std::string& line) override { log_.push_back(line); }
  void Yield() override;
  stages::MessageAnswer ShowMessage(stages::MessageKind kind, const std::string& text,
                                    stages::MessageButtons buttons) override;
  bool DebugChecked() override { return debug_; }
  void UncheckDebug() override { debug_ = false; }
  void Beep(stages::BeepKind kind) override { beeps_.push_back(kind); }
  std::string ExportFolder() override { return exportFolder_; }
  std::string LettersFolder() override { return lettersFolder_; }
  std::string BaseFolder() override { return baseFolder_; }

 private:
  std::deque<stages::MessageAnswer> answers_;
  bool debug_ = false;
  std::string exportFolder_, lettersFolder_, baseFolder_;
  std::string status_;
  std::vector<std::string> statusHistory_;
  std::vector<std::string> log_;
  std::vector<Message> messages_;
  std::vector<stages::BeepKind> beeps_;
  int yields_ = 0;
  int closeAtYield_ = -1;
};

}  // namespace testing_support
