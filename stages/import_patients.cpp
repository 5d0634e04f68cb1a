// Placeholder until the stage is written.
#include "stages/stages.h"

namespace stages {

void ImportPatients(RunContext&) {}

}  // namespace stages
