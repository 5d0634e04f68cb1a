// qnimport: migrates a practice's text export into a destination base.
//
// Without arguments the program opens its window; with a command it runs
// that command on the terminal (app/cli/command_line.h).
#include <QApplication>
#include <QCoreApplication>
#include <memory>

#include "app/cli/command_line.h"
#include "app/window/french_translation.h"
#include "app/window/main_window.h"
#include "database/sql_login.h"
#include "engine/session.h"

namespace {

int RunWindow(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qnimport"));
  app::InstallFrenchTranslation();
  // The installed desktop entry (packaging/): its icon for the window.
  QApplication::setDesktopFileName(QStringLiteral("fr.qnimport.qnimport"));
  std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
  app::MainWindow window(*session);
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  database::HoldEnvironmentPassword();
  if (argc < 2) return RunWindow(argc, argv);
  QCoreApplication application(argc, argv);
  return app::RunCommandLine(QCoreApplication::arguments().mid(1));
}
