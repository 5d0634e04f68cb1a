/*
 * Drives whole import runs against a base of the test's flavour and checks what they leave behind.
 * SetUp builds an export, a session and a base; Run snapshots the base, releases the test's own
 * connection and starts the driver. The view, the findings and the snapshot of the last run stay
 * in the fixture, where the checking methods read them.
 */
#include "tests/support/stage_run_test.h"

#include <QFile>
#include <algorithm>

#include "app/run/undo_notice.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "tests/support/postgres_server.h"
#include "tests/support/test_exports.h"

namespace testing_support {

void StageRunTest::SetUp() {
  QN_SKIP_WITHOUT_SERVER(GetParam());
  qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(config_.filePath("engine.cfg")));
  // The system's own format: a Paradox run keeps it, a SQL run replaces it.
  platform::SetShortDateFormat("dd/mm/yyyy");
  platform::SetDateSeparator('/');
  exportFolder_ = platform::QStringToAnsi(export_.path()) + "/export";
  WriteMinimalExport(exportFolder_);
  session_ = engine::CreateStandardSession();
  base_ = std::make_unique<TestBase>(*session_, GetParam());
  base_->CreateStandardTables();
  base_->CloseDirect();
}

void StageRunTest::TearDown() {
  // googletest calls TearDown after a skipped or failed SetUp too, when base_ may still be null;
  // reset() accepts that.
  base_.reset();
  platform::SetShortDateFormat("dd/mm/yyyy");
  platform::SetDateSeparator('/');
}

void StageRunTest::ReplaceBase(const std::vector<engine::TableSchema>& tables) {
  // The new base is complete before the assignment destroys the old one, so both exist for a
  // moment in the same session. Their aliases differ because each TestBase takes its own number.
  base_ = std::make_unique<TestBase>(*session_, GetParam());
  base_->CreateTablesWithInitialRows(tables);
  base_->CloseDirect();
}

void StageRunTest::WriteExport(const std::string& name, const std::vector<std::string>& lines) {
  WriteExportFile(exportFolder_, name, lines);
}

app::RunResult StageRunTest::Run(const std::vector<stages::MessageAnswer>& answers, bool debug) {
  view_ = std::make_unique<ScriptedRunView>();
  view_->script().SetFolders(exportFolder_, exportFolder_ + "/Courrier", base_->Folder());
  view_->script().SetDebugChecked(debug);
  // Queued first because the script is served in order: Run({No}) gives Yes to the confirmation
  // and No to the question after it.
  view_->script().Answer(stages::MessageAnswer::Yes);
  for (stages::MessageAnswer answer : answers) view_->script().Answer(answer);
  // Taking the snapshot opens the test's direct connection, hence the CloseDirect that follows it
  // before the driver starts.
  before_ = base_->TakeSnapshot();
  base_->CloseDirect();
  app::ImportRun run(*session_, *view_, passwords_);
  if (!checkBeforePurge_) run.SkipCheckBeforePurge();
  app::RunResult result = run.Button1Click();
  findings_ = run.findings();
  return result;
}

std::string StageRunTest::FailureText(const std::string& message) const {
  return UndoneOnFailure() ? message + "\r" + platform::Ansi(app::kBaseRestored) : message;
}

void StageRunTest::ExpectUndone() {
  // back() needs a line to return, so an empty log must stop here. The ASSERT leaves this function
  // only; the calling test goes on.
  ASSERT_FALSE(script().LogLines().empty());
  EXPECT_EQ(script().LogLines().back(), platform::Ansi(app::kBaseRestored));
  EXPECT_EQ(base_->TakeSnapshot(), before_);
  base_->CloseDirect();
}

app::RunResult StageRunTest::RunPastTheCheck(const std::vector<stages::MessageAnswer>& answers, bool debug) {
  // Run reads this flag, and it is set back afterwards so that the next plain Run checks again.
  checkBeforePurge_ = false;
  app::RunResult result = Run(answers, debug);
  checkBeforePurge_ = true;
  return result;
}

void StageRunTest::ExpectTheCheckRefuses(const std::string& exportFile) {
  std::map<std::string, std::map<int64_t, Row>> before;
  // Each table's key field is its name plus _ID, such as PATIENTS_ID; the comparison after the run
  // builds it the same way.
  for (const char* table : {"MEDECINS", "MEDTRAIT", "PATIENTS", "MOTCONSU"}) {
    before[table] = Rows(table, std::string(table) + "_ID");
  }
  base().CloseDirect();
  const app::RunResult result = Run();
  EXPECT_EQ(result.outcome, app::RunOutcome::CheckFailed) << result.message;
  EXPECT_EQ(ErrorBoxText(), result.message);
  EXPECT_NE(result.message.find("Erreur : " + exportFile), std::string::npos) << result.message;
  const std::vector<std::string>& log = script().LogLines();
  // rfind with position 0 matches only at the start of a line, whereas the box may hold the same
  // words anywhere in its text.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [&](const std::string& line) { return line.rfind("Erreur : " + exportFile, 0) == 0; }));
  EXPECT_TRUE(view_->ImportEnabled() && view_->CloseEnabled());
  for (const auto& [table, rows] : before) EXPECT_EQ(Rows(table, table + "_ID"), rows) << table;
  base().CloseDirect();
}

std::string StageRunTest::ErrorBoxText() {
  std::string text;
  // With several error boxes the last text is returned, with none an empty one; the count check
  // fails the test in both cases.
  int errorBoxes = 0;
  for (const auto& message : script().Messages()) {
    if (message.kind != stages::MessageKind::Error) continue;
    ++errorBoxes;
    text = message.text;
  }
  EXPECT_EQ(errorBoxes, 1);
  return text;
}

bool StageRunTest::LogHas(const std::string& line) {
  for (const std::string& logged : script().LogLines())
    if (logged == line) return true;
  return false;
}

std::vector<std::string> StageRunTest::LogAfter(const std::string& after) {
  const std::vector<std::string>& log = script().LogLines();
  // The first occurrence counts: in a log of A, B, A, C, asking after A gives B, A, C. An absent
  // line gives an empty list, just as a last line does.
  auto from = std::find(log.begin(), log.end(), after);
  if (from == log.end()) return {};
  return std::vector<std::string>(from + 1, log.end());
}

}  // namespace testing_support
