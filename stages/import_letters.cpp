// Placeholder until the letters stage is written.
#include "stages/stages.h"

namespace stages {

void ImportLetters(RunContext&) {}

}  // namespace stages
