// `qnimport sample --out DIR [--scale X] [--seed N] [--letters DIR] [--long-histories] [--force]`:
// writes a sample export (tools/sample/sample_export.h) and prints what it
// holds.
//
// A folder that already holds files is not written over without a word: on
// a terminal the command asks, otherwise it refuses, and --force writes over
// them (files of the same names replaced, the others left).
//
// Exit status: 0 done, 1 a file could not be written or a folder was not to
// be written over, 2 a usage error.
#pragma once

#include "app/cli/commands/command.h"
#include "app/cli/terminal_view.h"

namespace app {

class SampleCommand : public Command {
 public:
  // The process's own streams; the question is asked when both the input and
  // the output are a terminal.
  SampleCommand();
  // `streams.in` and `streams.out` where the question is asked when
  // `streams.inIsTerminal`.
  explicit SampleCommand(TerminalStreams streams) : streams_(streams) {}

  QString Name() const override { return QStringLiteral("sample"); }
  QString Summary() const override;
  CommandHelp Help() const override;
  int Run(const QStringList& arguments) override;

 private:
  bool MayWriteOver(const QStringList& occupied) const;

  TerminalStreams streams_;
};

}  // namespace app
