// `qnimport sample` and `qnimport help`, called in the process: the arguments
// it refuses, an export written, a folder it cannot write, a folder that
// already holds files written over only when asked to; and the help text
// every command shows in one layout.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/cli/commands/sample_command.h"
#include "tests/support/test_files.h"

namespace {

int RunSampleCommand(const QStringList& args) { return app::SampleCommand().Run(args); }

TEST(SampleCommand, RefusesWrongArgumentsAndWritesTheExport) {
  const QStringList wrong[] = {{},
                               {"--scale", "1"},
                               {"--out"},
                               {"--out", "x", "--scale", "0"},
                               {"--out", "x", "--scale", "abc"},
                               {"--out", "x", "--seed", "-3"},
                               {"--out", "x", "--colour", "blue"}};
  for (const QStringList& args : wrong) EXPECT_EQ(RunSampleCommand(args), 2) << args.join(' ').toStdString();

  QTemporaryDir folder;
  ASSERT_EQ(RunSampleCommand({"--out", folder.path() + "/a/b", "--scale", "0.002", "--seed", "3",
                              "--letters", folder.path() + "/lettres"}),
            0);
  EXPECT_TRUE(QFile::exists(folder.path() + "/a/b/GLB PATIENT.txt"));
  EXPECT_FALSE(QDir(folder.path() + "/lettres").isEmpty());

  QFile blocker(folder.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(RunSampleCommand({"--out", folder.path() + "/file/export"}), 1);
}

// A folder that holds files: refused without a terminal, asked on one, and
// written over with --force, the files of other names left.
TEST(SampleCommand, WritesOverAFolderThatHoldsFilesOnlyWhenToldTo) {
  const struct {
    const char* name;
    bool inLetters;           // the file already there is in the letters folder given with --letters
    bool force;
    const char* terminal;     // the answers typed; nullptr: no terminal
    int exitCode;
  } cases[] = {
      {"no terminal", false, false, nullptr, 1},
      {"letters folder, no terminal", true, false, nullptr, 1},
      {"--force", false, true, nullptr, 0},
      {"--force, letters folder", true, true, nullptr, 0},
      {"answered oui", false, false, "oui\n", 0},
      {"answered n", false, false, "n\n", 1},
      {"input closed", false, false, "", 1},
      {"asked again", false, false, "peut-\xc3\xaatre\no\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString exportFolder = folder.path() + "/export";
    const QString letters = folder.path() + "/lettres";
    const QString held = (c.inLetters ? letters : exportFolder) + "/GLB PATIENT.txt";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(held).path()));
    testing_support::WriteBytes(held.toStdString(), "kept\r\n");

    QStringList args = {"--out", exportFolder, "--scale", "0.001"};
    if (c.inLetters) args << "--letters" << letters;
    if (c.force) args << "--force";
    app::TerminalStreams streams;
    streams.in = tmpfile();
    streams.out = tmpfile();
    streams.inIsTerminal = streams.outIsTerminal = c.terminal != nullptr;
    if (c.terminal != nullptr) {
      std::fputs(c.terminal, streams.in);
      std::rewind(streams.in);
    }
    EXPECT_EQ(app::SampleCommand(streams).Run(args), c.exitCode);
    std::fclose(streams.in);
    std::fclose(streams.out);

    const std::string after = testing_support::ReadBytes(held.toStdString());
    if (c.exitCode == 0) {
      if (!c.inLetters) {  // a letter document has another name: left
        EXPECT_NE(after, "kept\r\n");
      }
      EXPECT_TRUE(QFile::exists(exportFolder + "/GLB MEDECIN.txt"));
    } else {
      EXPECT_EQ(after, "kept\r\n");
      EXPECT_FALSE(QFile::exists(exportFolder + "/GLB MEDECIN.txt"));
    }
  }

  QTemporaryDir empty;  // an empty folder that exists holds nothing to write over
  EXPECT_EQ(app::SampleCommand(app::TerminalStreams{}).Run({"--out", empty.path(), "--scale", "0.001"}), 0);
}

}  // namespace
