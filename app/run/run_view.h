// What the run driver needs of a front end, beyond what the stages see: the
// log's clearing, the two buttons, the base folder field and the signs that
// a run is in progress. The window and the command line
// implement it; tests use a scripted one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stages/view.h"

namespace app {

// A stage as the run plans it, before the purge: its label, the export file
// it walks and that file's records (nothing when it cannot be read).
struct PlannedStage {
  std::string label;
  std::string exportFile;
  std::optional<int64_t> records;
};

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
  // The stages to come with their record counts, told once before the
  // purge, so that a progress display can say how far the whole run is.
  virtual void StagesPlanned(const std::vector<PlannedStage>& stages) { (void)stages; }
  // The connection to the base is about to be attempted (a server may take
  // its time to answer): a sign of work may start here.
  virtual void Connecting() {}
  // The export is being checked before the purge (a reading of every file).
  virtual void CheckingExport() {}
};

// Raised from a view's Yield when the user closed the program during a run:
// the run stops where it stands, without a message. Not a std::exception,
// so that no stage's handler of failures takes it for one.
struct RunInterrupted {};

// Raised from a front end's question asked before anything changed (the
// password of a SQL login) when the operator declined it: the run ends as
// if not confirmed, and may be started again.
struct RunCancelled {};

}  // namespace app
