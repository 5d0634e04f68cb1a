// Placeholder until the prescriptions stage is written.
#include "stages/stages.h"

namespace stages {

void ImportPrescriptions(RunContext&) {}

}  // namespace stages
