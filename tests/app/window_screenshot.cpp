// Pictures of the window for the documentation: before a run, during it
// (in the consultation details) and after it, on a small sample practice
// imported into a new Paradox base, with the
// folders a technician would have: the export in HOME/Export-cabinet, its
// letters in HOME/Export-cabinet/Courrier, the base in HOME/Velorin/Base.
//
//   window_screenshot OUTPUT_FOLDER [HOME]
//
// writes window-before.png, window-during.png and window-after.png. HOME (created when
// missing) stands for the technician's home folder; without it a temporary
// folder does. Run it under a display (xvfb-run) or on the offscreen
// platform; docs/make-screenshots.sh gives it /home/technicien.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/window/french_translation.h"
#include "app/window/main_window.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "tests/support/box_answerer.h"
#include "tools/base/init_base.h"
#include "tools/sample/sample_export.h"

namespace {

void SetField(app::MainWindow& window, const char* name, const QString& folder) {
  window.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(folder + QLatin1Char('/'));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  app::InstallFrenchTranslation();
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: window_screenshot OUTPUT_FOLDER [HOME]\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/technicien-XXXXXX"));
  const QString home = argc == 3 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
  // The home's own engine configuration and settings.
  qputenv("HOME", QFile::encodeName(home));
  qunsetenv("XDG_CONFIG_HOME");
  qunsetenv("QNIMPORT_ENGINE_CONFIG");

  const QString exportFolder = home + QStringLiteral("/Export-cabinet");
  const QString lettersFolder = exportFolder + QStringLiteral("/Courrier");
  const QString baseFolder = home + QStringLiteral("/Velorin/Base");
  if (QDir(baseFolder).exists()) {
    std::fprintf(stderr, "%s holds a base already\n", qPrintable(baseFolder));
    return 1;
  }
  sample::SampleOptions sample;
  sample.exportFolder = exportFolder;
  sample.scale = 1;  // a practice of 20,000 patients: a run of a few seconds, caught under way
  sample.lettersFolder = lettersFolder;
  sample::WriteSampleExport(sample);
  base::InitBaseOptions base;
  base.folder = platform::QStringToAnsi(baseFolder) + '/';
  base::InitBase(base);

  auto session = engine::CreateStandardSession();
  app::MainWindow window(*session);
  SetField(window, "Edit1", exportFolder);
  SetField(window, "Edit3", lettersFolder);
  SetField(window, "Edit2", baseFolder);
  window.show();
  QApplication::processEvents();
  if (!window.grab().save(output + QStringLiteral("/window-before.png"))) return 1;

  // The run yields to the event loop: a timer catches the window once the
  // progress names the sixth stage.
  bool during = false;
  QTimer catcher;
  QObject::connect(&catcher, &QTimer::timeout, [&] {
    auto* progress = window.findChild<QLabel*>(QStringLiteral("Animate1Text"));
    if (during || !progress->isVisible() || !progress->text().startsWith(QStringLiteral("Étape 6/8"))) return;
    during = window.grab().save(output + QStringLiteral("/window-during.png"));
  });
  catcher.start(1);
  testing_support::BoxAnswerer boxes({QStringLiteral("&Oui")});
  window.Button1Click();
  catcher.stop();
  if (!during) std::fprintf(stderr, "the run ended before its sixth stage was drawn\n");
  QApplication::processEvents();
  if (!window.grab().save(output + QStringLiteral("/window-after.png"))) return 1;
  return 0;
}
