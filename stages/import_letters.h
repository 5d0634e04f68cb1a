// The letters stage with the disk its document copies write to. The run
// calls ImportLetters(run) (stages.h), which copies onto the local disk; a
// test puts a failing disk under the copies through this one.
#pragma once

#include "platform/file_system.h"

namespace stages {

class RunContext;

void ImportLetters(RunContext& run, platform::FileSystem& documentDisk);

}  // namespace stages
