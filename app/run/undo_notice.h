// The line that tells a failed run was undone: the base holds again what
// it held before the run started. Said in the log, after the error in its
// box, and in the run's account.
#pragma once

namespace app {

inline constexpr char kBaseRestored[] = "la base a été remise dans son état d'avant l'importation";

}  // namespace app
