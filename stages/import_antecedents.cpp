// Placeholder until the stage is written.
#include "stages/stages.h"

namespace stages {

void ImportAntecedents(RunContext&) {}

}  // namespace stages
