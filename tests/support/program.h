// The qnimport program, started by a test as a user or a script starts it.
//
//   const ProgramOutcome outcome = RunProgram({"import", "--export", folder, "--base", base, "--yes"},
//                                             ProgramEnvironment(configFolder));
//   EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testing_support {

struct ProgramOutcome {
  int exitCode = -1;
  QString out;
  QString err;
};

// The test's environment with the program's files of its own: the engine
// configuration `folder`/engine.cfg and the settings `folder`/qnimport.ini,
// and no SQL password.
QProcessEnvironment ProgramEnvironment(const QString& folder);

// Starts the program with `args`, its standard input closed (no terminal).
void StartProgram(QProcess& program, const QStringList& args,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// Waits for the program's end (ten minutes at the most, a failure beyond);
// its exit code and its output.
ProgramOutcome FinishProgram(QProcess& program);
ProgramOutcome RunProgram(const QStringList& args,
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace testing_support
