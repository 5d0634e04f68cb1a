// qnimport: migrates a practice's text export into a destination base.
//
// Without arguments the program opens its window; with a command it runs
// that command on the terminal.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cli/import_command.h"
#include "app/window/main_window.h"
#include "engine/paradox/table_dump.h"
#include "engine/session.h"
#include "tools/base/init_base_command.h"
#include "tools/sample/sample_command.h"

namespace {

constexpr int kUsageError = 2;

const char kUsage[] = R"(Usage :
  qnimport                 ouvre la fenêtre d'importation
  qnimport import ...      importe sans fenêtre (qnimport import --help)
  qnimport sample ...      écrit l'export d'un cabinet d'exemple (qnimport sample --help)
  qnimport init-base DOSSIER [--alias NOM] [--ansi] [--without-optional-fields]
                           crée une base vide (qnimport init-base --help)
  qnimport dump [--raw] TABLE.DB
                           affiche le contenu d'une table Paradox (--raw : textes tels que stockés)
  qnimport --help          affiche cette aide
  qnimport --version       affiche la version
)";

int RunWindow(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qnimport"));
  std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
  app::MainWindow window(*session);
  window.show();
  return QApplication::exec();
}

// The words after the command's name.
QStringList CommandArguments(const QCoreApplication& application) {
  return application.arguments().mid(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return RunWindow(argc, argv);
  const char* command = argv[1];
  if (std::strcmp(command, "--version") == 0) {
    std::printf("qnimport %s\n", QNIMPORT_VERSION);
    return 0;
  }
  if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::strcmp(command, "import") == 0) {
    QCoreApplication application(argc, argv);
    return app::RunImportCommand(CommandArguments(application));
  }
  if (std::strcmp(command, "sample") == 0) {
    QCoreApplication application(argc, argv);
    return RunSampleCommand(CommandArguments(application));
  }
  if (std::strcmp(command, "init-base") == 0) {
    QCoreApplication application(argc, argv);
    return base::RunInitBaseCommand(CommandArguments(application));
  }
  if (std::strcmp(command, "dump") == 0) return engine::paradox::RunDumpCommand(argc - 2, argv + 2);
  std::fprintf(stderr, "qnimport : commande inconnue « %s »\n%s", command, kUsage);
  return kUsageError;
}
