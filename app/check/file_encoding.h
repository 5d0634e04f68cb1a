// Whether an export file is written in Windows-1252, as the run reads it.
// An export written in UTF-8 (with a byte-order mark, or with accented
// letters as multi-byte sequences) would be imported with garbled letters,
// one in UTF-16 would not even have its columns found: the run refuses
// both before its purge.
#pragma once

#include <string>

#include "app/check/export_problem.h"

namespace app {

// Adds an error to `problems` when the file at `path` is UTF-8 or UTF-16
// rather than Windows-1252; `fileName` names it in the message. True then.
bool CheckFileEncoding(const std::string &path, const QString &fileName, ExportProblems &problems);

}  // namespace app
