/*
 * Plays the user's side of a run without a window: statuses and messages are recorded, answers
 * come from a queue, and a chosen yield can end the run by throwing.
 */
#include "tests/support/scripted_view.h"

#include "platform/errors.h"

namespace testing_support {

void ScriptedView::SetFolders(std::string exportFolder, std::string lettersFolder, std::string baseFolder) {
  exportFolder_ = std::move(exportFolder);
  lettersFolder_ = std::move(lettersFolder);
  baseFolder_ = std::move(baseFolder);
}

void ScriptedView::Yield() {
  ++yields_;
  if (yields_ == closeAtYield_) throw platform::Error("fermeture du programme");
}

void ScriptedView::SetStatus(const std::string& text) {
  status_ = text;
  statusHistory_.push_back(text);
}

stages::MessageAnswer ScriptedView::ShowMessage(stages::MessageKind kind, const std::string& text,
                                                stages::MessageButtons buttons) {
  stages::MessageAnswer answer;
  // A box with OK alone leaves the queue untouched, so the script lists answers for the other
  // boxes only.
  if (buttons == stages::ButtonOk) {
    answer = stages::MessageAnswer::Ok;
  } else if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  } else {
    // With no answer left, OK is taken where offered, otherwise No.
    answer = (buttons & stages::ButtonOk) ? stages::MessageAnswer::Ok : stages::MessageAnswer::No;
  }
  messages_.push_back({kind, text, buttons, answer});
  return answer;
}

}  // namespace testing_support
