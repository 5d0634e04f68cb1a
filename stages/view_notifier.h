// The database routines' message boxes and sound, shown through the view.
#pragma once

#include "database/database_notifier.h"
#include "stages/view.h"

namespace stages {

class ViewNotifier : public database::DatabaseNotifier {
 public:
  explicit ViewNotifier(View& view) : view_(view) {}

  void ShowWarning(const std::string& text) override {
    view_.ShowMessage(MessageKind::Warning, text, ButtonOk);
  }
  void ShowPlainMessage(const std::string& text) override {
    view_.ShowMessage(MessageKind::Plain, text, ButtonOk);
  }
  void BeepExclamation() override { view_.Beep(BeepKind::Exclamation); }

 private:
  View& view_;
};

}  // namespace stages
