// The program's command line as a user meets it: every command's help in
// one layout, reached by `qnimport help COMMAND` and `COMMAND --help`; the
// shared exit codes of usage errors and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/program.h"

namespace {

using Outcome = testing_support::ProgramOutcome;

Outcome Program(const QStringList& args) { return testing_support::RunProgram(args); }

const QStringList kCommands = {"import", "init-base", "sample", "dump", "restore", "check"};

TEST(CommandLine, EveryCommandHasOneHelpInTheSameLayout) {
  const Outcome program = Program({"--help"});
  EXPECT_EQ(program.exitCode, 0);
  EXPECT_EQ(Program({"help"}).out, program.out);
  for (const QString& command : kCommands) {
    SCOPED_TRACE(command.toStdString());
    EXPECT_TRUE(program.out.contains("\n  " + command + " ")) << program.out.toStdString();
    const Outcome help = Program({"help", command});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.err.isEmpty());
    EXPECT_EQ(Program({command, "--help"}).out, help.out);
    EXPECT_EQ(Program({command, "-h"}).out, help.out);
    EXPECT_TRUE(help.out.startsWith("Usage : qnimport " + command + " ")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("\n\nOptions :\n")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("\n  -h, --help ")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("\n\nCode de sortie : 0 ")) << help.out.toStdString();
  }
  const Outcome import = Program({"help", "import"});
  for (const char* option : {"--no-backup", "--strict", "serveur SQL n'est pas sauvegardée"}) {
    EXPECT_TRUE(import.out.contains(QString::fromUtf8(option))) << option;
  }
}

TEST(CommandLine, UsageErrorsExitTwoAndFailuresOne) {
  QTemporaryDir dir;
  // A FIFO that nothing writes into: reading it would never end.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.db")).constData(), 0600), 0);
  const struct {
    QStringList args;
    int exitCode;
    const char* said;  // on the error stream
  } cases[] = {
      {{"bogus"}, 2, "commande inconnue « bogus »"},
      {{"help", "bogus"}, 2, "commande inconnue « bogus »"},
      {{"dump"}, 2, "qnimport dump : "},
      {{"dump", "--bogus", "x.db"}, 2, "option inconnue « --bogus »"},
      {{"sample", "--out"}, 2, "--out attend une valeur"},
      {{"restore"}, 2, "qnimport restore : "},
      {{"restore", "a", "b", "c"}, 2, "qnimport restore : "},
      {{"dump", dir.filePath("missing.db")}, 1, "missing.db"},
      {{"dump", dir.filePath("fifo.db")}, 1, "fifo.db n'est pas un fichier ordinaire"},
      {{"dump", dir.path()}, 1, "n'est pas un fichier ordinaire"},
      {{"restore", dir.filePath("nowhere")}, 1, "n'existe pas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome outcome = Program(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_TRUE(outcome.err.contains(QString::fromUtf8(c.said))) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
  }
}

}  // namespace
