// What the destination database routines need of the screen: the few
// message boxes and the sound they produce on their own, without knowing
// the window or the terminal. The run's view implements it.
#pragma once

#include <string>

namespace database {

class DatabaseNotifier {
 public:
  virtual ~DatabaseNotifier() = default;

  // A warning box with an OK button; the caller goes on once it is closed
  // (a counter of ID_VALUES that could not be updated).
  virtual void ShowWarning(const std::string& text) = 0;
  // The plain message box with an OK button, without icon or title
  // ("erreur : " and an engine message when the network control folder is
  // refused).
  virtual void ShowPlainMessage(const std::string& text) = 0;
  // The system's exclamation sound.
  virtual void BeepExclamation() = 0;
};

}  // namespace database
