// Placeholder until the stage is written.
#include "stages/stages.h"

namespace stages {

void ImportConsultations(RunContext&) {}

}  // namespace stages
