// What the import stages see of the user interface.
//
// Stages never touch widgets: they set the status line, add log lines,
// yield to the message loop, ask questions in message boxes, read the Debug
// box and the folders, and beep through this interface. The window implements it with Qt,
// the command line with the terminal, the tests with a scripted fake.
//
// Every text is Windows-1252 (std::string of ANSI bytes); the view converts
// it for display. In message texts a lone carriage return ("\r") starts a
// new line, as the system's message boxes have always shown it.
#pragma once

#include <string>

#include "stages/set_aside.h"

namespace stages {

// The look of a message box: its icon, and for Plain none at all.
enum class MessageKind { Information, Warning, Error, Confirmation, Plain };

// The buttons of a message box, combined with |.
enum MessageButton : unsigned {
  ButtonOk = 1u << 0,
  ButtonCancel = 1u << 1,
  ButtonYes = 1u << 2,
  ButtonNo = 1u << 3,
};
using MessageButtons = unsigned;

// What the user answered. Closed: the box was closed without a button.
enum class MessageAnswer { Ok, Cancel, Yes, No, Closed };

enum class BeepKind { Default, Exclamation };

class View {
 public:
  virtual ~View() = default;

  // The status line (Label3): one line of text replacing the previous one.
  virtual void SetStatus(const std::string& text) = 0;
  // Appends one line at the end of the log (Memo1).
  virtual void AddLogLine(const std::string& line) = 0;
  // Lets the user interface handle what is pending (repaint, clicks). Cheap
  // to call once per record: a view may do the work only every few dozen
  // milliseconds.
  virtual void Yield() = 0;
  // Shows a modal message box and waits for the answer.
  virtual MessageAnswer ShowMessage(MessageKind kind, const std::string& text,
                                    MessageButtons buttons) = 0;
  // The Debug box (CBDebug), read at each call: the user may tick or untick
  // it while the run goes on.
  virtual bool DebugChecked() = 0;
  virtual void UncheckDebug() = 0;
  virtual void Beep(BeepKind kind) = 0;

  // The folders as the user typed or chose them (Edit1, Edit3, Edit2), read
  // at each use: a folder changed during the run counts from its next use.
  // They are paths (platform/path_text.h), not Windows-1252 texts.
  virtual std::string ExportFolder() = 0;
  virtual std::string LettersFolder() = 0;
  virtual std::string BaseFolder() = 0;

  // The record being read gives no row of its own: told to the run's
  // account, with its reason, nothing is shown.
  virtual void RecordSetAside(const SetAside&) {}
};

}  // namespace stages
