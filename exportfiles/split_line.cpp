/*
 * Splits a line into values with a RecordSplitter made for the call, Start before Finish.
 */
#include "exportfiles/split_line.h"

#include "exportfiles/record_splitter.h"

namespace exportfiles {

void SplitLine(std::string_view line, std::vector<std::string>& values) {
  RecordSplitter splitter(RecordSplitter::TrailingSeparator::GivesNoValue);
  splitter.Start(line, values);
  splitter.Finish();
}

}  // namespace exportfiles
