// How lively the window stays during a whole import (by hand, not a test):
// runs the window on a base, answers its boxes as a user would, and counts
// the window's repaints per second of the run and the longest time the event
// loop went unvisited.
//
//   QT_QPA_PLATFORM=offscreen bench_window EXPORT_DIR LETTERS_DIR BASE_DIR
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/window/main_window.h"
#include "engine/session.h"

namespace {

// Notes the moment of each repaint of the window and each visit of the
// event loop (a timer that would fire every millisecond).
class Watcher : public QObject {
 public:
  // The timer runs from construction on, not only between Start and Stop, because Visit also
  // answers message boxes.
  explicit Watcher(QWidget* window) : window_(window) {
    clock_.start();
    connect(&tick_, &QTimer::timeout, this, [this] { Visit(); });
    tick_.start(1);
  }

  // Resetting lastVisit_ keeps the time before the run out of the first gap.
  void Start() { running_ = true, lastVisit_ = clock_.elapsed(), start_ = lastVisit_; }
  void Stop() { running_ = false, end_ = clock_.elapsed(); }

  // Qt sends UpdateRequest to a window when its pending updates are to be painted, so several
  // update() calls may count as one repaint. Returning false lets the window handle the event as
  // usual.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (running_ && object == window_ && event->type() == QEvent::UpdateRequest) {
      repaints_.push_back(clock_.elapsed() - start_);
    }
    return false;
  }

  void Print() const {
    const qint64 seconds = std::max<qint64>(1, (end_ - start_ + 999) / 1000);
    std::vector<int> perSecond(static_cast<std::size_t>(seconds), 0);
    for (qint64 at : repaints_) ++perSecond[static_cast<std::size_t>(std::min(at / 1000, seconds - 1))];
    // The last second is cut short by the run's end: it is held to ten a
    // second of its own length.
    const qint64 lastLength = (end_ - start_) - (seconds - 1) * 1000;
    int below = 0;
    for (qint64 i = 0; i < seconds; ++i) {
      const qint64 length = i == seconds - 1 ? lastLength : 1000;
      if (perSecond[static_cast<std::size_t>(i)] * 1000 < 10 * length) ++below;
    }
    std::printf("run: %.1f s, repaints: %zu (%.1f a second), seconds with fewer than 10: %d of %lld, "
                "longest wait of the event loop: %lld ms\n",
                (end_ - start_) / 1000.0, repaints_.size(), repaints_.size() * 1000.0 / (end_ - start_), below,
                static_cast<long long>(seconds), static_cast<long long>(longestGap_));
    std::printf("repaints in each second:");
    for (int n : perSecond) std::printf(" %d", n);
    std::printf("\n");
    for (const LongWait& wait : longWaits_) {
      std::printf("event loop unvisited %lld ms from %.2f s, then status \"%s\"\n", static_cast<long long>(wait.length),
                  wait.at / 1000.0, qPrintable(wait.status));
    }
  }

 private:
  // A gap can only be measured once it is over, at the next visit, so the status noted with it is
  // the one shown after the wait. Boxes are answered from here because a modal box holds up the
  // code that opened it until someone closes it.
  void Visit() {
    const qint64 now = clock_.elapsed();
    if (running_) {
      longestGap_ = std::max(longestGap_, now - lastVisit_);
      if (now - lastVisit_ >= kLongWaitMs) longWaits_.push_back({lastVisit_ - start_, now - lastVisit_, Status()});
    }
    lastVisit_ = now;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    // Button texts keep their mnemonic mark, hence the ampersand in the comparison. The first
    // match is clicked.
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == QStringLiteral("&Oui") || button->text() == QStringLiteral("OK")) {
        button->click();
        return;
      }
    }
    // A box with neither button is dismissed, so that it cannot stall the run.
    box->reject();
  }

  struct LongWait {
    qint64 at, length;
    QString status;
  };
  static constexpr qint64 kLongWaitMs = 150;

  // The window must contain a QLabel named Label3, as the result is used without a test.
  QString Status() const { return window_->findChild<QLabel*>(QStringLiteral("Label3"))->text(); }

  // Not owned: main declares the window before the watcher, so it outlives it.
  QWidget* window_;
  std::vector<LongWait> longWaits_;
  QElapsedTimer clock_;
  QTimer tick_;
  bool running_ = false;
  // Milliseconds: the first three are readings of clock_, the last a duration.
  qint64 start_ = 0, end_ = 0, lastVisit_ = 0, longestGap_ = 0;
  std::vector<qint64> repaints_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_window EXPORT_DIR LETTERS_DIR BASE_DIR\n");
    return 2;
  }
  std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
  app::MainWindow window(*session);
  window.show();
  window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QString::fromLocal8Bit(argv[1]));
  // The edits are not numbered in argument order: the letters folder goes to Edit3 and the base
  // folder to Edit2.
  window.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QString::fromLocal8Bit(argv[2]));
  window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::fromLocal8Bit(argv[3]));
  Watcher watcher(&window);
  window.installEventFilter(&watcher);
  // The zero delay puts the click inside exec(), with the event loop already running. The measured
  // run is exactly the click() call, so it covers what the button's handler does before returning.
  QTimer::singleShot(0, [&] {
    watcher.Start();
    window.findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))->click();
    watcher.Stop();
    watcher.Print();
    QApplication::quit();
  });
  return QApplication::exec();
}
