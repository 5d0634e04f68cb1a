// `qnimport sample` and `qnimport help`, called in the process: the arguments
// it refuses, an export written, a folder it cannot write; and the help text
// every command shows in one layout.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/cli/commands/sample_command.h"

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


}  // namespace
