// Pictures of the window for the documentation: before a run, and after a
// run on a small sample practice imported into a SQLite base.
//
//   window_screenshot OUTPUT_FOLDER
//
// writes window-before.png and window-after.png. Run it under a display
// (xvfb-run) or on the offscreen platform.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "app/window/main_window.h"
#include "box_answerer.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "test_base.h"
#include "tools/sample/sample_export.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_screenshot OUTPUT_FOLDER\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  // A home of its own, so that the window's design folders hold the sample.
  QTemporaryDir work(QStringLiteral("/tmp/cabinet-XXXXXX"));
  qputenv("HOME", QFile::encodeName(work.path()));
  qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(work.filePath("engine.cfg")));

  auto session = engine::CreateStandardSession();
  testing_support::TestBase base(*session, testing_support::TestBase::Flavour::Sqlite);
  base.CreateStandardTables();
  base.CloseDirect();
  sample::SampleOptions sample;
  sample.exportFolder = app::DesignFolder(QStringLiteral("Halbrik/Bdd"));
  sample.lettersFolder = app::DesignFolder(QStringLiteral("Halbrik/Courrier"));
  sample::WriteSampleExport(sample);

  app::MainWindow window(*session);
  window.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(platform::AnsiToQString(base.Folder()));
  window.show();
  QApplication::processEvents();
  if (!window.grab().save(output + QStringLiteral("/window-before.png"))) return 1;

  testing_support::BoxAnswerer boxes({QStringLiteral("&Oui")});
  window.Button1Click();
  QApplication::processEvents();
  if (!window.grab().save(output + QStringLiteral("/window-after.png"))) return 1;
  return 0;
}
