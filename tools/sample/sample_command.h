// The command `qnimport sample --out DIR [--scale X] [--seed N] [--letters DIR]`:
// writes a sample export (sample_export.h) and prints what it holds.
#pragma once

#include <QStringList>

// `args` are the arguments after the word "sample". Returns the process exit
// code: 0 done (or --help shown), 1 a file could not be written, 2 wrong
// arguments.
int RunSampleCommand(const QStringList& args);
