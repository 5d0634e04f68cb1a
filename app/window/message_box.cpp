/*
 * Builds Qt message boxes from a message kind, an ANSI text and a set of buttons. Two entry points
 * share the same icon, caption and text helpers: one blocks until the user answers, the other
 * opens a box and returns to its caller at once. In the blocking form a single table serves both
 * ways, first to add the requested buttons and then to turn Qt's result back into the program's
 * own answer.
 */
#include "app/window/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/ansi_text.h"

namespace app {

using stages::MessageAnswer;
using stages::MessageKind;

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Confirmation: return QMessageBox::Question;
    case MessageKind::Plain: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

QString CaptionOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return QStringLiteral("Information");
    case MessageKind::Warning: return QStringLiteral("Avertissement");
    case MessageKind::Error: return QStringLiteral("Erreur");
    case MessageKind::Confirmation: return QStringLiteral("Confirmation");
    case MessageKind::Plain: return QStringLiteral("QNImport");
  }
  return {};
}

}  // namespace

// Pairs must be replaced before lone CRs, or each CR LF would become two line breaks. "a\r\nb\rc"
// first becomes "a\nb\rc", then "a\nb\nc".
QString MessageTextForDisplay(const std::string& ansiText) {
  QString text = platform::AnsiToQString(ansiText);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

void ShowMessageBoxWithoutWaiting(QWidget* parent, MessageKind kind, const std::string& ansiText) {
  auto* box =
      new QMessageBox(IconOf(kind), CaptionOf(kind), MessageTextForDisplay(ansiText), QMessageBox::NoButton, parent);
  // Without this, Qt guesses the format, and a text holding something like tags could be rendered
  // as markup.
  box->setTextFormat(Qt::PlainText);
  box->addButton(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  // Nobody keeps a pointer to this box: closing it frees it, and a parent destroyed earlier takes
  // it along.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

MessageAnswer ShowMessageBox(QWidget* parent, MessageKind kind, const std::string& ansiText,
                             stages::MessageButtons buttons) {
  QMessageBox box(IconOf(kind), CaptionOf(kind), MessageTextForDisplay(ansiText),
                  QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  struct Choice {
    stages::MessageButton button;
    QMessageBox::StandardButton standard;
    const char* caption;
    MessageAnswer answer;
  };
  // The captions are UTF-8, and "&" marks the shortcut letter of a button.
  static const Choice kChoices[] = {
      {stages::ButtonYes, QMessageBox::Yes, "&Oui", MessageAnswer::Yes},
      {stages::ButtonNo, QMessageBox::No, "&Non", MessageAnswer::No},
      {stages::ButtonOk, QMessageBox::Ok, "OK", MessageAnswer::Ok},
      {stages::ButtonCancel, QMessageBox::Cancel, "Annuler", MessageAnswer::Cancel},
  };
  // An empty set would leave nothing to press, so it becomes a plain OK box.
  if (buttons == 0) buttons = stages::ButtonOk;
  for (const Choice& choice : kChoices) {
    if (buttons & choice.button) {
      box.addButton(choice.standard)->setText(QString::fromUtf8(choice.caption));
    }
  }
  // Qt looks the default up among the buttons already added, so this has to follow the loop above.
  if (buttons & stages::ButtonNo) box.setDefaultButton(QMessageBox::No);
  const int result = box.exec();
  // Only buttons that were offered count; a result matching none of them falls through to Closed.
  for (const Choice& choice : kChoices) {
    if ((buttons & choice.button) && result == choice.standard) return choice.answer;
  }
  return MessageAnswer::Closed;
}

}  // namespace app
