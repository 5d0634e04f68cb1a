// One stage run alone on a run context, without the run driver: the context
// is connected to a test base as the run connects to its base (through the
// connection set-up of the base's settings file), with the scripted view for
// the window. Nothing is purged: the stage finds the base as the test left
// it.
//
//   StageFixture stage(session, base, exportFolder);
//   std::optional<std::string> error = stage.Run(stages::ImportAntecedents);
//   EXPECT_FALSE(error) << *error;
//   EXPECT_EQ(stage.view().LogLines().back(), "2 antécédents importés");
#pragma once

#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/scripted_view.h"
#include "tests/support/test_base.h"

namespace engine {
class Session;
}
namespace stages {
class RunContext;
}

namespace testing_support {

class StageFixture {
 public:
  using StageFunction = std::function<void(stages::RunContext&)>;

  StageFixture(engine::Session& session, TestBase& base, std::string exportFolder);

  // Runs `stage` on a new run context connected to the base, with a new
  // view; the context is released afterwards, and the base's own connection
  // before. The date settings are those of a run on that flavour of base
  // while the stage runs. Returns the message of the error that ended the
  // stage, nothing when it came to its end.
  std::optional<std::string> Run(const StageFunction& stage);
  // The next Run's view closes the program during its nth Yield.
  void CloseAtYield(int n) { closeAtYield_ = n; }

  // The view of the last Run().
  ScriptedView& view() { return view_; }

 private:
  engine::Session& session_;
  TestBase& base_;
  std::string exportFolder_;
  int closeAtYield_ = 0;
  QTemporaryDir programFolder_;
  ScriptedView view_;
};

}  // namespace testing_support
