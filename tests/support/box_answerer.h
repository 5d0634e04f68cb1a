// Answers the message boxes a window opens, as a user would: each box that
// appears is recorded and the button of the next scripted caption clicked
// ("OK" when the script is empty).
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace testing_support {

class BoxAnswerer : public QObject {
 public:
  struct Box {
    QMessageBox::Icon icon;
    QString text;
  };

  explicit BoxAnswerer(QStringList captions = {});

  const QList<Box>& Boxes() const { return boxes_; }

 private:
  void AnswerOpenBox();

  QStringList captions_;
  QList<Box> boxes_;
  QTimer timer_;
};

}  // namespace testing_support
