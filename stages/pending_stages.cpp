// Stages not written yet: each does nothing. A stage's own file replaces
// its definition here.
#include "stages/stages.h"

namespace stages {

void ImportPatients(RunContext&) {}
void ImportAntecedents(RunContext&) {}
void ImportConsultations(RunContext&) {}
void ImportConsultationDetails(RunContext&) {}
void ImportLetters(RunContext&) {}
void ImportPrescriptions(RunContext&) {}

}  // namespace stages
