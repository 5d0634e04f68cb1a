// The eight import stages, in the order the run calls them. Each reads its
// export files, writes its rows through the run context's datasets and ends
// with one count line in the log.
#pragma once

namespace stages {

class RunContext;

void ImportUsers(RunContext& run);
void ImportCorrespondents(RunContext& run);
void ImportPatients(RunContext& run);
void ImportAntecedents(RunContext& run);
void ImportConsultations(RunContext& run);
void ImportConsultationDetails(RunContext& run);
void ImportLetters(RunContext& run);
void ImportPrescriptions(RunContext& run);

}  // namespace stages
