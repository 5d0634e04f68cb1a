// Placeholder until the stage is written.
#include "stages/stages.h"

namespace stages {

void ImportConsultationDetails(RunContext&) {}

}  // namespace stages
