// The text of an export that a Paradox table in a DOS code page (437, 850)
// cannot hold as it is: the characters that the table stores in their
// nearest form (œ -> oe, € -> EUR, ’ -> ', engine/paradox/code_page.h),
// counted per export file with a few examples, for `qnimport check`.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/check/export_problem.h"

namespace app {

class NearestFormTally {
 public:
  // `codePage`: the base's (437 or 850). `assumed`: no base was given, and
  // the warnings say that they hold for a base in that code page.
  NearestFormTally(int codePage, bool assumed) : codePage_(codePage), assumed_(assumed) {}

  // One value of the export file `file` (Windows-1252).
  void Look(const std::string &file, const std::string &value);

  // One warning per export file holding such values, in the order the files
  // were looked at: how many values and characters, and a few examples.
  ExportProblems Warnings() const;

 private:
  struct FileTally {
    std::string file;
    int64_t values = 0;
    int64_t characters = 0;
    std::vector<std::pair<std::string, std::string>> examples;  // a word and its nearest form
  };

  FileTally &TallyOf(const std::string &file);
  void AddExample(FileTally &tally, const std::string &value) const;

  int codePage_;
  bool assumed_;
  std::vector<FileTally> files_;
};

}  // namespace app
