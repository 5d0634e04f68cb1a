// The window's message boxes: the standard Qt box with the icon of the kind,
// French captions on the buttons, and the system's line breaks (a lone CR)
// shown as new lines.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "stages/view.h"

namespace app {

// Waits for the answer. A question's default button is "&Non": Enter never
// answers Yes.
stages::MessageAnswer ShowMessageBox(QWidget* parent, stages::MessageKind kind,
                                     const std::string& ansiText, stages::MessageButtons buttons);

// A box with an OK button that stays open without holding its caller.
void ShowMessageBoxWithoutWaiting(QWidget* parent, stages::MessageKind kind, const std::string& ansiText);

// An ANSI message text as the window shows it: UTF-16, CR LF and lone CR as LF.
QString MessageTextForDisplay(const std::string& ansiText);

}  // namespace app
