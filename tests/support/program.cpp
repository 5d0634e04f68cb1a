/*
 * Runs the program as a child process on configuration files of the test's choosing, then gathers
 * its exit code and both output streams. A test may act between StartProgram and FinishProgram,
 * which share the caller's QProcess.
 */
#include "tests/support/program.h"

#include <gtest/gtest.h>

namespace testing_support {

QProcessEnvironment ProgramEnvironment(const QString& folder) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QNIMPORT_ENGINE_CONFIG"), folder + QStringLiteral("/engine.cfg"));
  environment.insert(QStringLiteral("QNIMPORT_SETTINGS"), folder + QStringLiteral("/qnimport.ini"));
  // Keeps a password set in the developer's own environment from reaching the program.
  environment.remove(QStringLiteral("QNIMPORT_SQL_PASSWORD"));
  return environment;
}

void StartProgram(QProcess& program, const QStringList& args, const QProcessEnvironment& environment) {
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(QN_QNIMPORT_PROGRAM), args);
  // A read of standard input then meets end of file instead of waiting.
  program.closeWriteChannel();
}

ProgramOutcome FinishProgram(QProcess& program) {
  // In milliseconds. The check does not end the function, so an outcome is returned even after a
  // timeout.
  EXPECT_TRUE(program.waitForFinished(600000)) << "the program did not end";
  return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
          QString::fromUtf8(program.readAllStandardError())};
}

ProgramOutcome RunProgram(const QStringList& args, const QProcessEnvironment& environment) {
  QProcess program;
  StartProgram(program, args, environment);
  return FinishProgram(program);
}

}  // namespace testing_support
