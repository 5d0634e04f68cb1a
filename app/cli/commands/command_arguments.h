// Reading a command's arguments with QCommandLineParser, and the messages
// every command prints the same way.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/cli/commands/command.h"

namespace app {

// Parses `arguments` (the words after the command's name) with `options`
// and -h/--help into `parser`. Returns the exit code when the command ends
// here: its help printed on the output for --help (kExitDone), or a usage
// error printed for an unknown option or a missing value (kExitUsage);
// nothing when the command goes on.
std::optional<int> ParseCommandArguments(const Command& command, QCommandLineParser& parser,
                                         const QList<QCommandLineOption>& options,
                                         const QStringList& arguments);

// "qnimport NAME : PROBLEM" and where to read the help, on the error
// stream; returns kExitUsage.
int UsageError(const Command& command, const QString& problem);

// A text of the program (UTF-8 for the terminal) on the output or the error
// stream, as given (no line end added).
void PrintOut(const QString& text);
void PrintError(const QString& text);

}  // namespace app
