// The program's command line as a user meets it: every command's help in
// one layout, reached by `qnimport help COMMAND` and `COMMAND --help`; the
// shared exit codes of usage errors and failures; the man page and the bash
// completion made from the same help.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "tests/support/program.h"

namespace {

using Outcome = testing_support::ProgramOutcome;

Outcome Program(const QStringList& args) { return testing_support::RunProgram(args); }

// The two tests that walk this list demand, for each name, a line in the general help, a help of
// its own and a subsection of the man page. The completion test spells out its own list in another
// order, so a new command has to be added in both places.
const QStringList kCommands = {"import", "init-base", "sample", "dump", "restore", "check"};

TEST(CommandLine, EveryCommandHasOneHelpInTheSameLayout) {
  const Outcome program = Program({"--help"});
  EXPECT_EQ(program.exitCode, 0);
  EXPECT_EQ(Program({"help"}).out, program.out);
  for (const QString& command : kCommands) {
    SCOPED_TRACE(command.toStdString());
    // The newline, the two spaces and the space after the name tie the match to the command's own
    // line in the list; the word inside a sentence would not satisfy it.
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
  // Each `said` is only a fragment looked for in the error text, so a case such as "qnimport dump
  // : " pins the prefix and leaves the rest of the message free.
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
  // Standard output has to stay empty in every case, so that a caller who redirects it never takes
  // a message for a result.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome outcome = Program(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_TRUE(outcome.err.contains(QString::fromUtf8(c.said))) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
  }
}

// The SQL password leaves the environment at the program's start, whatever
// the base: the window, which may never log into a SQL server, is started
// and its /proc/PID/environ read until the password is gone from it.
TEST(CommandLine, TheSqlPasswordLeavesTheEnvironmentAtTheStart) {
  QTemporaryDir dir;
  QProcessEnvironment environment = testing_support::ProgramEnvironment(dir.path());
  const QByteArray password = "Pw-7e3f0c";
  environment.insert(QStringLiteral("QNIMPORT_SQL_PASSWORD"), QString::fromLatin1(password));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess window;
  testing_support::StartProgram(window, {}, environment);
  ASSERT_TRUE(window.waitForStarted());
  // This file shows the block of memory the process received at its start. Dropping the variable
  // with unsetenv alone would leave the bytes there, so the test passes only once they are
  // overwritten.
  QFile environ(QStringLiteral("/proc/%1/environ").arg(window.processId()));
  bool gone = false;
  // At most 100 reads 50 ms apart, about five seconds; the loop ends at the first read without the
  // password. The file is opened again each time to read the current state.
  for (int i = 0; i < 100 && !gone; ++i) {
    QThread::msleep(50);
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    gone = !environ.readAll().contains(password);
    environ.close();
  }
  window.kill();
  window.waitForFinished();
  EXPECT_TRUE(gone) << "the password stayed in the environment of the window";
}

// The option names a command's help lists: "--export", "-h"...
QStringList OptionsOfHelp(const QString& help) {
  // Exactly two spaces before the dash keep more deeply indented description lines out. Group 2 is
  // the long name, the only part kept: "  -h, --help" gives "--help".
  static const QRegularExpression kOptionLine(QStringLiteral("^  (-\\w, )?(--[\\w-]+)"),
                                              QRegularExpression::MultilineOption);
  QStringList names;
  for (auto match = kOptionLine.globalMatch(help); match.hasNext();) names << match.next().captured(2);
  return names;
}

TEST(CommandLine, ManPageHoldsEveryCommandWithItsOptionsAndRendersWithoutWarnings) {
  const Outcome man = Program({"help", "--man"});
  ASSERT_EQ(man.exitCode, 0) << man.err.toStdString();
  EXPECT_TRUE(man.out.startsWith(".TH QNIMPORT 1 ")) << man.out.left(200).toStdString();
  for (const QString& command : kCommands) {
    SCOPED_TRACE(command.toStdString());
    // The page writes hyphens as "\-", so "init-base" is looked for as "init\-base". The first cut
    // keeps what follows the heading, the second stops at the next ".SS ", or at the end of the
    // page for the last subsection. A missing heading gives an empty text.
    const QString section =
        man.out.section(".SS " + QString(command).replace('-', "\\-") + '\n', 1).section(".SS ", 0, 0);
    ASSERT_FALSE(section.isEmpty());
    const QStringList options = OptionsOfHelp(Program({"help", command}).out);
    // Without this, a help whose layout no longer fits the pattern would give no names and the
    // loop below would check nothing.
    EXPECT_FALSE(options.isEmpty());
    for (const QString& option : options) {
      if (option == "--help") continue;  // the program's OPTIONS say it once
      // The closing "\fR" makes the whole name match: "--no-backup" could not stand in for "--no".
      EXPECT_TRUE(section.contains("\\fB" + QString(option).replace('-', "\\-") + "\\fR")) << option.toStdString();
    }
  }

  // groff as man reads the page (UTF-8 input), every warning on.
  QProcess groff;
  // With -z groff formats the page but prints none of it, leaving only its diagnostics to check.
  groff.start(QStringLiteral("groff"), {"-k", "-man", "-Tutf8", "-ww", "-z"});
  ASSERT_TRUE(groff.waitForStarted()) << "groff is missing (scripts/install-deps.sh installs groff-base)";
  groff.write(man.out.toUtf8());
  // groff reads until the end of its input; with the channel left open it would not finish.
  groff.closeWriteChannel();
  ASSERT_TRUE(groff.waitForFinished());
  EXPECT_EQ(groff.exitCode(), 0);
  EXPECT_EQ(groff.readAllStandardError().toStdString(), "");
}

TEST(CommandLine, BashCompletionOffersCommandsOptionsAndFolders) {
  QTemporaryDir dir;
  const QString completion = dir.filePath("qnimport.bash");
  {
    // The block closes the file, and so flushes it, before bash sources it.
    QFile file(completion);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Program({"help", "--bash-completion"}).out.toUtf8());
  }
  // The folder "sub" and the file "some.db" both begin with "s", so completing "s" tells an option
  // that takes folders only from one that also takes files.
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  QFile(dir.filePath("some.db")).open(QIODevice::WriteOnly);
  const QString d = dir.path() + '/';
  const struct {
    QStringList words;  // after "qnimport", the last one being completed
    QString offered;    // COMPREPLY, one per line
  } cases[] = {
      {{""}, "import\ncheck\ninit-base\nsample\ndump\nrestore\nhelp\n-h\n--help\n--version\n"},
      {{"help", "re"}, "restore\n"},
      {{"import", "--no"}, "--no-backup\n"},
      {{"sample", "--s"}, "--scale\n--seed\n"},
      {{"sample", "--out", d + "s"}, d + "sub\n"},  // folders only
      {{"sample", "--scale", ""}, ""},              // a number: nothing offered
      {{"import", "--summary", d + "so"}, d + "some.db\n"},
      {{"dump", d + "so"}, d + "some.db\n"},
      {{"bogus", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.join(' ').toStdString());
    // Bash puts the command's own name at index 0. For "help", "re" the array has three words and
    // COMP_CWORD is 2, the word being completed.
    QStringList words = {"qnimport"};
    words << c.words;
    QStringList quoted;
    // The quotes keep an empty last word as an element of the array; unquoted it would vanish and
    // COMP_CWORD would point past the end.
    for (const QString& word : words) quoted << "'" + word + "'";
    QProcess bash;
    // The function is called directly, with the variables bash would set on a Tab. The count is
    // tested first because printf without arguments still prints one empty line, which would break
    // the cases that expect nothing.
    bash.start(QStringLiteral("bash"),
               {"-c", QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _qnimport; "
                                     "[ ${#COMPREPLY[@]} = 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\"")
                          .arg(completion, quoted.join(' '))
                          .arg(words.size() - 1)});
    ASSERT_TRUE(bash.waitForFinished());
    EXPECT_EQ(bash.readAllStandardError().toStdString(), "");
    // The offers are compared as one text, so their order counts too.
    EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()).toStdString(), c.offered.toStdString());
  }
}

}  // namespace
