/*
 * Polls every 5 ms for an active modal message box. The timer keeps firing inside the box's own
 * event loop, so a box is answered while the code that opened it still waits.
 */
#include "tests/support/box_answerer.h"

#include <QAbstractButton>
#include <QApplication>

namespace testing_support {

BoxAnswerer::BoxAnswerer(QStringList captions) : captions_(std::move(captions)) {
  connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::AnswerOpenBox);
  timer_.start(5);
}

void BoxAnswerer::AnswerOpenBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->isVisible()) return;
  boxes_.push_back({box->icon(), box->text()});
  const QString caption = captions_.isEmpty() ? QStringLiteral("OK") : captions_.takeFirst();
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == caption) {
      button->click();
      return;
    }
  }
  // With no button of that caption the box is dismissed rather than left open; the caption is used
  // up all the same.
  box->reject();
}

}  // namespace testing_support
