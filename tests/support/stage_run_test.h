// A whole import run through the real run driver, with the scripted view, on
// a Paradox folder, a SQLite file or a PostgreSQL database; the rows are read
// back through a connection of the test's own.
//
//   class MyStageRun : public testing_support::StageRunTest {};
//   TEST_P(MyStageRun, Case) {
//     WriteExport("GLB PATIENT.txt", {"CODE PATIENT;NOM", "1;Martin"});
//     ASSERT_EQ(Run().outcome, app::RunOutcome::Completed);
//     EXPECT_EQ(Text(Rows("PATIENTS", "PATIENTS_ID").at(1), "NOM"), "Martin");
//   }
//   INSTANTIATE_TEST_SUITE_P(Bases, MyStageRun, QN_BASE_FLAVOURS);
//
// Every export file starts as its header line only. Texts are UTF-8 in the
// test and Windows-1252 on disk and in the base (platform::Ansi).
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run/import_run.h"
#include "engine/session.h"
#include "engine/value.h"
#include "tests/support/flavour.h"
#include "tests/support/passwords.h"
#include "tests/support/scripted_run_view.h"
#include "tests/support/test_base.h"

namespace testing_support {

class StageRunTest : public testing::TestWithParam<Flavour> {
 public:
  using Row = testing_support::Row;

 protected:
  void SetUp() override;
  void TearDown() override;

  bool IsSql() const { return testing_support::IsSql(GetParam()); }
  const std::string& ExportFolder() const { return exportFolder_; }
  TestBase& base() { return *base_; }
  engine::Session& session() { return *session_; }
  // A new base in place of the fixture's, made of `tables` (those of
  // database::DestinationTables() with a field left out, say) and the rows of a
  // new base.
  void ReplaceBase(const std::vector<engine::TableSchema>& tables);

  // Writes an export file: lines in UTF-8 here, Windows-1252 with CR LF
  // ends on disk.
  void WriteExport(const std::string& name, const std::vector<std::string>& lines);

  // One whole run through the run driver, answering Yes to the confirmation
  // and then `answers` in order; the base is released afterwards.
  app::RunResult Run(const std::vector<stages::MessageAnswer>& answers = {},
                     bool debug = false);
  // The same run with the check before the purge left out: what a stage
  // does with a record that stops it.
  app::RunResult RunPastTheCheck(const std::vector<stages::MessageAnswer>& answers = {}, bool debug = false);
  // A run refused by the check before the purge, for an error in
  // `exportFile`: the error box and the log name it, the base's rows stay,
  // and the run may be started again once the export is corrected.
  void ExpectTheCheckRefuses(const std::string& exportFile);
  ScriptedView& script() { return view_->script(); }
  // What the check before the last run's purge found (import_run.h).
  const std::vector<std::string>& Findings() const { return findings_; }

  // The rows of a table by their identifier.
  std::map<int64_t, Row> Rows(const std::string& table, const std::string& idField) {
    return base_->Rows(table, idField);
  }
  static std::string Text(const Row& row, const std::string& field) { return testing_support::Text(row, field); }
  static int64_t Integer(const Row& row, const std::string& field) { return testing_support::Integer(row, field); }

  // The text of the one error box that ended the run.
  std::string ErrorBoxText();
  // Whether a run that fails after its purge is undone on this base.
  bool UndoneOnFailure() const { return IsSql(); }
  // The error box of a run that failed with `message`: the undo's line
  // after it where the run is undone.
  std::string FailureText(const std::string& message) const;
  // The base's rows when the last Run started (TestBase::TakeSnapshot).
  const TestBase::Snapshot& RowsBeforeRun() const { return before_; }
  // After a failed run that is undone: the base as before it, and the
  // undo's line last in the log.
  void ExpectUndone();
  bool LogHas(const std::string& line);
  // The log lines in order, between the line `after` (excluded) and the end.
  std::vector<std::string> LogAfter(const std::string& after);

 private:
  QTemporaryDir config_;
  QTemporaryDir export_;
  std::string exportFolder_;
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
  NoPassword passwords_;
  std::unique_ptr<ScriptedRunView> view_;
  TestBase::Snapshot before_;
  bool checkBeforePurge_ = true;
  std::vector<std::string> findings_;
};

}  // namespace testing_support
