// The line that tells a run that ended after its purge was undone: the base
// holds again what it held before the run started (a SQL base's
// transaction rolled back, a Paradox base put back from its backup). Said in
// the log, after the error in its box, and in the run's account.
#pragma once

namespace app {

inline constexpr char kBaseRestored[] =
    "Importation arrêtée : la base a été remise dans son état d'avant l'importation.";

}  // namespace app
