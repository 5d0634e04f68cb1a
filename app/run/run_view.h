// What the run driver needs of a front end, beyond what the stages see: the
// log's clearing, the two buttons, the base folder field and the signs that
// a run is in progress. The window and the command line
// implement it; tests use a scripted one.
#pragma once

#include <string>

#include "stages/view.h"

namespace app {

class RunView : public stages::View {
 public:
  virtual void ClearLog() = 0;
  // BitBtn1 ("&Importer") and BitBtn2 ("&Fermer").
  virtual void SetButtonsEnabled(bool importEnabled, bool closeEnabled) = 0;
  // The base folder could not be set up: the base folder field shows
  // `text` and its chooser opens at the root of the destination's folders.
  virtual void ShowNoDatabase(const std::string& text) = 0;
  // On: the animation plays and the cursor is the hourglass. Off: neither.
  virtual void SetBusy(bool busy) = 0;
  // A step of the run begins: "Purge des données", then each stage by its
  // label ("Patients") with the name of the export file it walks (empty for
  // the purge). For a progress display; nothing by default.
  virtual void StepStarting(const std::string& step, const std::string& exportFile) {
    (void)step;
    (void)exportFile;
  }
};

// Raised from a view's Yield when the user closed the program during a run:
// the run stops where it stands, without a message. Not a std::exception,
// so that no stage's handler of failures takes it for one.
struct RunInterrupted {};

}  // namespace app
