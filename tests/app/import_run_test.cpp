// The run driver and the purge, driven through the scripted view on real
// bases: a Paradox folder, a SQLite file and a PostgreSQL database. The
// stages are stand-ins that record what the run gave them.
#include "app/run/import_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/run/purge.h"
#include "app/run/required_export_files.h"
#include "app/run/undo_notice.h"
#include "database/destination_schema.h"
#include "database/sql_login.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "stages/run_context.h"
#include "tests/support/passwords.h"
#include "tests/support/postgres_server.h"
#include "tests/support/scripted_run_view.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using app::ImportRun;
using app::RunOutcome;
using stages::MessageAnswer;
using stages::MessageKind;
using testing_support::ScriptedRunView;
using testing_support::TestBase;
using Flavour = TestBase::Flavour;

// What a stand-in stage saw when the run called it.
struct StageVisit {
  // Taken from the stage's own label, so the order of visits can be compared with the standard
  // list.
  std::string label;
  bool connected = false;
  bool datasetsBound = false;
  bool isSqlBase = false;
  char dateSeparator = 0;
  std::string shortDateFormat;
  // A copy, because the run's own list is empty again once a run has completed.
  std::vector<std::string> tableNames;
};

class RunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(config_.filePath("engine.cfg")));
    platform::SetShortDateFormat("dd/mm/yyyy");
    // A separator the run does not use. The stages are expected to see '/', so the run must have
    // set it itself.
    platform::SetDateSeparator('.');
    exportFolder_ = platform::QStringToAnsi(export_.path()) + "/export";
    testing_support::WriteMinimalExport(exportFolder_);
    session_ = engine::CreateStandardSession();
  }
  // The date settings belong to the whole process, and a failed run can leave them changed, so
  // they are put back for the tests that follow.
  void TearDown() override {
    platform::SetShortDateFormat("dd/mm/yyyy");
    platform::SetDateSeparator('/');
  }

  // Stand-ins for the eight stages; `failing` (1 to 8) raises instead.
  std::vector<app::Stage> RecordingStages(int failing = 0) {
    // The real list supplies the labels and the order; only the function of each stage is
    // replaced.
    std::vector<app::Stage> stages = app::StandardStages();
    for (size_t i = 0; i < stages.size(); ++i) {
      const std::string label = stages[i].label;
      // failing counts from 1 and i from 0, so 3 picks the stage at index 2. The default 0 matches
      // no stage.
      const bool fails = static_cast<int>(i) + 1 == failing;
      // label and fails are captured by value because they end with each turn of the loop, long
      // before the run calls the stage.
      stages[i].run = [this, label, fails](stages::RunContext& run) {
        StageVisit visit;
        visit.label = label;
        visit.connected = run.DB1.Connected();
        visit.datasetsBound = true;
        for (engine::Dataset* dataset : std::initializer_list<engine::Dataset*>{
                 &run.T, &run.Query1, &run.QryIDValues, &run.QryUpdateMotConsu,
                 &run.QryInsertMotConsu, &run.QryT, &run.QryA, &run.QryPMT, &run.QQ}) {
          visit.datasetsBound = visit.datasetsBound && dataset->database() == &run.DB1;
        }
        visit.isSqlBase = run.IsSqlBase;
        visit.dateSeparator = platform::DateSeparator();
        visit.shortDateFormat = platform::ShortDateFormat();
        visit.tableNames = run.TableNames;
        // Recorded before the throw, so the failing stage counts as visited: a failure in stage 3
        // leaves three visits.
        visits_.push_back(visit);
        if (fails) throw platform::ConversionError("'12a' n'est pas une valeur entière correcte");
      };
    }
    return stages;
  }

  // Starts a run as the window's button would, with the confirmation already answered Yes. view_
  // and visits_ are not reset between calls, so a test calling this twice finds the messages of
  // both runs in them. The new ImportRun is built before the assignment destroys the old one;
  // reset run_ first if the old connection must be gone.
  app::RunResult Run(const std::string& baseFolder, int failingStage = 0, bool checkBeforePurge = true) {
    view_.script().SetFolders(exportFolder_, exportFolder_ + "/Courrier", baseFolder);
    view_.script().Answer(MessageAnswer::Yes);
    run_ = std::make_unique<ImportRun>(*session_, view_, passwords_, RecordingStages(failingStage));
    if (!checkBeforePurge) run_->SkipCheckBeforePurge();
    return run_->Button1Click();
  }

  QTemporaryDir config_;
  QTemporaryDir export_;
  std::string exportFolder_;
  std::unique_ptr<engine::Session> session_;
  testing_support::NoPassword passwords_;
  ScriptedRunView view_;
  // Declared after the session, the passwords and the view it was given, so it is destroyed before
  // them.
  std::unique_ptr<ImportRun> run_;
  std::vector<StageVisit> visits_;
};

TEST_F(RunFixture, WithoutConfirmationNothingHappens) {
  // Closing the box without an answer must count as No.
  for (MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Closed}) {
    ScriptedRunView view;
    view.script().SetFolders(exportFolder_, "", "");
    view.script().Answer(answer);
    ImportRun run(*session_, view, passwords_, RecordingStages());
    EXPECT_EQ(run.Button1Click().outcome, RunOutcome::NotConfirmed);
    ASSERT_EQ(view.script().Messages().size(), 1u);
    EXPECT_EQ(view.script().Messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(view.script().Messages()[0].buttons, stages::ButtonYes | stages::ButtonNo);
    EXPECT_EQ(view.script().Messages()[0].text, app::ConfirmationText());
    EXPECT_TRUE(view.ImportEnabled() && view.CloseEnabled());
    // A declined run is not used up: the same object may be started again, unlike one that has
    // gone on to fail or complete.
    EXPECT_TRUE(run.CanStart());
  }
  EXPECT_TRUE(visits_.empty());
}

// The message lists the missing files in the order of the run's check, not the order in which they
// were deleted. In the second case ORD, GLB and REF are removed and reported as REF, GLB, ORD,
// with a carriage return between the sentences.
TEST_F(RunFixture, EveryMissingExportFileIsNamedAndTheRunCanStartAgain) {
  const struct {
    std::vector<std::string> missing;
    std::string message;
  } cases[] = {
      {{"REF TYPE ACTIVITE.txt"},
       "Le fichier \"REF TYPE ACTIVITE.txt\" n'existe pas. Vous devez l'exporter de la base V4 de Quintaro"},
      // All at once, in the order of the check.
      {{"ORD PRESCRIPTION.txt", "GLB PATIENT.txt", "REF FONCTION.txt"},
       "Le fichier \"REF FONCTION.txt\" n'existe pas. Vous devez l'exporter de la base V4 de Quintaro\r"
       "Le fichier \"GLB PATIENT.txt\" n'existe pas. Vous devez l'exporter de la base V4 de Quintaro\r"
       "Le fichier \"ORD PRESCRIPTION.txt\" n'existe pas. Vous devez l'exporter de la base Ordo de Quintaro"},
      {{"ANT ANTECEDENT PATIENT.txt"},
       "Le fichier \"ANT ANTECEDENT PATIENT.txt\" n'existe pas. Vous devez l'exporter de la base V4 de Quintaro"},
      {{"LIN LIENS CONSULTATION.txt"},
       "Le fichier \"LIN LIENS CONSULTATION.txt\" n'existe pas. Vous devez l'exporter de la base Ordo de Quintaro"},
  };
  TestBase base(*session_, Flavour::Sqlite);
  base.CreateStandardTables();
  base.Insert("PATIENTS", {"PATIENTS_ID", "NOM"}, {engine::Value::Integer(7), engine::Value::Text("MARTIN")});
  base.CloseDirect();
  for (const auto& c : cases) {
    // Written again for each case, since the case before deleted some of the files.
    testing_support::WriteMinimalExport(exportFolder_);
    for (const std::string& name : c.missing) {
      ASSERT_TRUE(platform::DeleteFile(platform::AddBackslash(exportFolder_) + name));
    }
    ScriptedRunView view;
    view.script().SetFolders(exportFolder_, "", base.Folder());
    view.script().Answer(MessageAnswer::Yes);
    ImportRun run(*session_, view, passwords_, RecordingStages());
    const app::RunResult result = run.Button1Click();
    EXPECT_EQ(result.outcome, RunOutcome::MissingExportFile);
    // The confirmation comes first, then one error box for all the missing files together.
    ASSERT_EQ(view.script().Messages().size(), 2u);
    EXPECT_EQ(view.script().Messages()[1].kind, MessageKind::Error);
    EXPECT_EQ(view.script().Messages()[1].text, c.message);
    EXPECT_EQ(result.message, c.message);
    EXPECT_TRUE(view.ImportEnabled() && view.CloseEnabled());
    EXPECT_TRUE(run.CanStart());
  }
  EXPECT_TRUE(visits_.empty());
  // The patient survived all the cases, though each was confirmed with Yes: the file check comes
  // before any change to the base.
  EXPECT_EQ(base.RowCount("PATIENTS"), 1);
}

TEST_F(RunFixture, ExportFilesAreFoundWhateverTheirLetterCase) {
  const std::string folder = platform::AddBackslash(exportFolder_);
  ASSERT_TRUE(platform::RenameFile(folder + "GLB MEDECIN.txt", folder + "glb medecin.TXT"));
  // This folder holds the export but no base, so the run is not expected to complete. What matters
  // is that it gets past the file check with a name in another case.
  const app::RunResult result = Run(platform::QStringToAnsi(export_.path()));
  EXPECT_NE(result.outcome, RunOutcome::MissingExportFile) << result.message;
}

TEST_F(RunFixture, AFolderWithoutBaseIsReportedInTheBaseFolderField) {
  QTemporaryDir emptyFolder;
  const app::RunResult result = Run(platform::QStringToAnsi(emptyFolder.path()));
  EXPECT_EQ(result.outcome, RunOutcome::NoDatabase);
  EXPECT_EQ(view_.NoDatabaseText(), platform::Ansi("Aucune base de données n'est définie"));
  EXPECT_EQ(view_.script().Messages().size(), 1u);  // the confirmation only
  // Unlike a missing export file, this leaves both buttons disabled, and a second click on the
  // same run is refused.
  EXPECT_FALSE(view_.ImportEnabled());
  EXPECT_FALSE(view_.CloseEnabled());
  EXPECT_FALSE(view_.Busy());
  EXPECT_TRUE(visits_.empty());
  EXPECT_EQ(run_->Button1Click().outcome, RunOutcome::Refused);
}

TEST_F(RunFixture, AFailedConnectionBeepsAndShowsTheEngineMessage) {
  QTemporaryDir baseDir;
  const std::string folder = platform::QStringToAnsi(baseDir.path()) + "/";
  // The folder in this path does not exist, and SQLite does not create missing folders, so opening
  // the base is bound to fail.
  session_->AddAlias("QNTEST_UNREACHABLE", "SQLITE",
                     {"DATABASE NAME=" + folder + "no/such/folder/base.sqlite"});
  QFile settings(baseDir.filePath("GRAVOTIK.VER"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  // The settings file points the run at the alias above. The folder therefore counts as having a
  // base, and the run gets as far as connecting.
  settings.write("[DBKERNEL]\r\nDBType=0\r\nAlias=QNTEST_UNREACHABLE\r\n");
  settings.close();

  const app::RunResult result = Run(folder);
  EXPECT_EQ(result.outcome, RunOutcome::ConnectionFailed);
  ASSERT_EQ(view_.script().Beeps().size(), 1u);
  EXPECT_EQ(view_.script().Beeps()[0], stages::BeepKind::Default);
  ASSERT_EQ(view_.script().Messages().size(), 2u);
  EXPECT_EQ(view_.script().Messages()[1].kind, MessageKind::Plain);
  EXPECT_EQ(view_.script().Messages()[1].text.rfind("Erreur : ", 0), 0u);
  // The prefix alone is not enough: text from the engine must follow it.
  EXPECT_GT(view_.script().Messages()[1].text.size(), std::string("Erreur : ").size());
  EXPECT_FALSE(view_.ImportEnabled() || view_.CloseEnabled() || view_.Busy());
  EXPECT_TRUE(visits_.empty());
}

// The result is in upper case, without the "dbo." prefix or the ".db" ending, and sorted as text,
// so DATA12345 comes before DATA5. On a SQL base six digits are accepted and seven are not:
// DATA123456 stays and DATA1234567 is dropped. A Paradox name may be longer, as the eleven digits
// of DATA12345678901 show. Names that merely contain "data", such as xdata.db, are left out.
TEST(DataTablesOfTest, KeepsTheDataTablesOfEachFlavourInAscendingOrder) {
  const struct {
    std::vector<std::string> listed;
    bool isSql;
    std::vector<std::string> dataTables;
  } cases[] = {
      {{"dbo.DATA5", "dbo.DATA12345", "dbo.PATIENTS"}, true, {"DATA12345", "DATA5"}},
      {{"dbo.DATA1234567", "dbo.DATA123456"}, true, {"DATA123456"}},
      {{"data7", "Data10", "patients", "ID_VALUES"}, true, {"DATA10", "DATA7"}},
      {{"data7.db", "Data10.DB", "patients.db"}, false, {"DATA10", "DATA7"}},
      {{"DATA12345678901.db", "metatable.db", "xdata.db"}, false, {"DATA12345678901"}},
      {{"PATIENTS", "MEDECINS"}, true, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::DataTablesOf(c.listed, c.isSql), c.dataTables) << c.listed.front();
  }
}

// The run and the purge on each flavour of base.
class RunOnBase : public RunFixture, public ::testing::WithParamInterface<Flavour> {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // The base is created only after this check. TearDown runs even for a skipped test, and then
    // base_ is still null, which reset accepts.
    QN_SKIP_WITHOUT_SERVER(GetParam());
    base_ = std::make_unique<TestBase>(*session_, GetParam());
  }
  void TearDown() override {
    // The run goes first, so that its connection to the base is closed before the base itself is
    // taken away.
    run_.reset();
    base_.reset();
    RunFixture::TearDown();
  }

  std::unique_ptr<TestBase> base_;
};

TEST_P(RunOnBase, ACompletedRunCallsTheStagesInOrderAndEnds) {
  base_->CreateStandardTables();
  base_->CloseDirect();
  // A line left in the log beforehand shows that the run clears it: at the end only "Fin" may
  // remain.
  view_.AddLogLine("a line of before");

  const app::RunResult result = Run(base_->Folder());
  ASSERT_EQ(result.outcome, RunOutcome::Completed) << result.message;

  std::vector<std::string> labels;
  for (const app::Stage& stage : app::StandardStages()) labels.push_back(stage.label);
  // Must be an ASSERT, because the loop below uses the same index for both lists.
  ASSERT_EQ(visits_.size(), labels.size());
  for (size_t i = 0; i < visits_.size(); ++i) {
    const StageVisit& visit = visits_[i];
    EXPECT_EQ(visit.label, labels[i]);
    EXPECT_TRUE(visit.connected);
    EXPECT_TRUE(visit.datasetsBound);
    EXPECT_EQ(visit.isSqlBase, base_->IsSql());
    EXPECT_EQ(visit.dateSeparator, '/');
    // On a SQL base the stages work with the month first; a Paradox base keeps the day first.
    EXPECT_EQ(visit.shortDateFormat, base_->IsSql() ? "mm/dd/yyyy" : "dd/mm/yyyy");
  }
  EXPECT_EQ(view_.Steps().front(), platform::Ansi("Purge des données"));
  // One step for each stage, plus the purge before them and the clearing of memory after them:
  // eight stages make ten steps.
  EXPECT_EQ(view_.Steps().size(), labels.size() + 2);
  EXPECT_EQ(view_.Steps().back(), platform::Ansi("Épuration de la mémoire..."));

  EXPECT_EQ(view_.LogClears(), 1);
  EXPECT_EQ(view_.script().LogLines(), std::vector<std::string>{"Fin"});
  EXPECT_EQ(view_.script().Status(), "");
  EXPECT_FALSE(view_.ImportEnabled());
  EXPECT_TRUE(view_.CloseEnabled());
  EXPECT_FALSE(view_.Busy());
  const auto& last = view_.script().Messages().back();
  EXPECT_EQ(last.kind, MessageKind::Information);
  EXPECT_EQ(last.text, platform::Ansi("L'importation des données est terminée, vous pouvez refermer ce programme."));
  // The month-first format used on a SQL base must be undone once the run completes.
  EXPECT_EQ(platform::ShortDateFormat(), "dd/mm/yyyy");
  EXPECT_EQ(platform::DateSeparator(), '/');
  // The context outlives the run's end and stays connected, with only its list of tables emptied.
  // This is why tests that read a base afterwards destroy the run first.
  ASSERT_NE(run_->context(), nullptr);
  EXPECT_FALSE(run_->context()->TargetDatabaseName.empty());
  EXPECT_TRUE(run_->context()->DB1.Connected());
  EXPECT_TRUE(run_->context()->TableNames.empty());

  EXPECT_EQ(run_->Button1Click().outcome, RunOutcome::Refused);
  // The refused second click must not have called any stage again.
  EXPECT_EQ(visits_.size(), labels.size());
}

TEST_P(RunOnBase, AnUncaughtFailureLeavesTheRunWhereItStands) {
  base_->CreateStandardTables();
  base_->CloseDirect();

  // Stage 3 throws, so the first two have done their work and the last five are never called.
  const app::RunResult result = Run(base_->Folder(), 3);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_EQ(visits_.size(), 3u);
  const auto& last = view_.script().Messages().back();
  EXPECT_EQ(last.kind, MessageKind::Error);
  // A SQL base's rows are undone, and the log and the box say so.
  const std::string undone = platform::Ansi(app::kBaseRestored);
  EXPECT_EQ(last.text, "'12a' n'est pas une valeur entière correcte" + (base_->IsSql() ? "\r" + undone : ""));
  EXPECT_EQ(view_.script().LogLines(), base_->IsSql() ? std::vector<std::string>{undone} : std::vector<std::string>{});
  // After a failure the view stays busy with both buttons disabled, and the date format stays as
  // the stages had it. TearDown puts the format back.
  EXPECT_TRUE(view_.Busy());
  EXPECT_FALSE(view_.ImportEnabled() || view_.CloseEnabled());
  EXPECT_EQ(platform::ShortDateFormat(), base_->IsSql() ? "mm/dd/yyyy" : "dd/mm/yyyy");
  EXPECT_EQ(run_->Button1Click().outcome, RunOutcome::Refused);
}

TEST_P(RunOnBase, ThePurgeEmptiesThePatientDataAndResetsTheCounters) {
  using engine::Value;
  base_->CreateStandardTables();
  base_->CreateDataTable("DATA5");
  base_->CreateDataTable("DATA12345");
  // The third table tests the edge of the name rule. On a SQL base its seven digits put it outside
  // the purge; on Paradox the lower-case name must still be recognised as DATA7.
  base_->CreateDataTable(base_->IsSql() ? "DATA1234567" : "data7");
  for (const std::string table : {"DATA5", "DATA12345", base_->IsSql() ? "DATA1234567" : "data7"}) {
    // Only the table's name is in lower case; its key column is DATA7_ID, and its counter is also
    // kept under the upper-case name.
    base_->Insert(table, {table == "data7" ? "DATA7_ID" : table + "_ID"}, {Value::Integer(1)});
    base_->SetCounter(platform::UpperAscii(table), 9);
  }
  base_->Insert("MEDECINS", {"MEDECINS_ID", "NOM"}, {Value::Integer(2), Value::Text("DURAND")});
  base_->Insert("PATIENTS", {"PATIENTS_ID", "NOM"}, {Value::Integer(7), Value::Text("MARTIN")});
  base_->Insert("CPBANKS", {"CPBANKS_ID"}, {Value::Integer(5)});  // Medecins_ID empty
  base_->SetCounter("MEDECINS", 50);
  base_->SetCounter("PATIENTS", 7);
  base_->SetCounter("CPBANKS", 57);
  base_->SetCounter("AUTRE_TABLE", 33);
  base_->CloseDirect();

  const app::RunResult result = Run(base_->Folder());
  ASSERT_EQ(result.outcome, RunOutcome::Completed) << result.message;
  run_.reset();  // DB1 holds the Paradox tables until the program ends

  // The order is that of text, not of numbers, so DATA12345 stands before DATA3. DATA1, DATA3 and
  // DATA4 are not created in this test and come with the standard tables.
  const std::vector<std::string> dataTables =
      base_->IsSql() ? std::vector<std::string>{"DATA1", "DATA12345", "DATA3", "DATA4", "DATA5"}
                     : std::vector<std::string>{"DATA1", "DATA12345", "DATA3", "DATA4", "DATA5", "DATA7"};
  EXPECT_EQ(visits_.front().tableNames, dataTables);
  for (const std::string& table : app::PurgedTables()) {
    EXPECT_EQ(base_->RowCount(table), 0) << table;
    EXPECT_EQ(base_->Counter(table), 0) << table;
  }
  for (const std::string& table : dataTables) {
    EXPECT_EQ(base_->RowCount(table), 0) << table;
    EXPECT_EQ(base_->Counter(table), 0) << table;
  }
  // CPBANKS is not left empty like the purged tables. The row inserted above had no Medecins_ID;
  // after the run two rows stand, both with 1, and the counter has gone from 57 to 4.
  EXPECT_EQ(base_->IntegerColumn("CPBANKS", "Medecins_ID"), (std::vector<int64_t>{1, 1}));
  EXPECT_EQ(base_->Counter("CPBANKS"), 4);
  // A counter belonging to no purged table keeps its value.
  EXPECT_EQ(base_->Counter("AUTRE_TABLE"), 33);
  if (base_->IsSql()) {
    // The seven-digit table was passed over: both its row and its counter of 9 are as they were.
    EXPECT_EQ(base_->RowCount("DATA1234567"), 1);
    EXPECT_EQ(base_->Counter("DATA1234567"), 9);
  }
}

// A base lacking a table the run writes is refused before its purge, the
// table named, nothing changed; past that check, the purge that stops on it
// is undone on a SQL base (a Paradox base without a backup keeps what was
// emptied).
TEST_P(RunOnBase, ABaseLackingATableIsRefusedBeforeThePurge) {
  using engine::Value;
  for (const engine::TableSchema& table : database::DestinationTables()) {
    // Every table but IMAGES is created, so the check has exactly one error to report.
    if (table.name != "IMAGES") base_->CreateTable(table);
  }
  base_->Insert("PATIENTS", {"PATIENTS_ID", "NOM"}, {Value::Integer(7), Value::Text("MARTIN")});
  base_->Insert("LETTERS", {"Letters_ID", "PATIENTS_ID"}, {Value::Integer(1), Value::Integer(7)});
  base_->CloseDirect();

  app::RunResult result = Run(base_->Folder());
  EXPECT_EQ(result.outcome, RunOutcome::CheckFailed);
  EXPECT_NE(result.message.find("la base a 1 erreur(s)"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("Erreur : table IMAGES :"), std::string::npos) << result.message;
  EXPECT_EQ(view_.script().LogLines().front().rfind("Erreur : table IMAGES :", 0), 0u);
  // A refused run has changed nothing, so it has no account to give, and the buttons are enabled
  // again.
  EXPECT_FALSE(run_->HasAccount());
  EXPECT_TRUE(view_.ImportEnabled() && view_.CloseEnabled());
  // The run's connection is closed before the rows are counted, and the direct one is closed again
  // below before the second run.
  run_.reset();
  EXPECT_EQ(base_->RowCount("PATIENTS"), 1);
  EXPECT_EQ(base_->RowCount("LETTERS"), 1);
  base_->CloseDirect();

  // The same base with the check skipped, so the purge itself runs into the missing table.
  result = Run(base_->Folder(), 0, false);
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_TRUE(visits_.empty());
  EXPECT_EQ(view_.script().Messages().back().kind, MessageKind::Error);
  run_.reset();
  // PATIENTS is emptied before the purge stops. A SQL base gets its row back, so 1 remains;
  // Paradox has no undo here and shows 0. LETTERS keeps its row on both, because on Paradox the
  // purge stopped before emptying it.
  EXPECT_EQ(base_->RowCount("PATIENTS"), base_->IsSql() ? 1 : 0);
  EXPECT_EQ(base_->RowCount("LETTERS"), 1);
}

TEST_F(RunFixture, APurgeNeverEmptiesATableOutsideTheBase) {
  TestBase base(*session_, Flavour::Paradox);
  base.CreateStandardTables();
  base.Insert("PATIENTS", {"PATIENTS_ID", "NOM"}, {engine::Value::Integer(7), engine::Value::Text("MARTIN")});
  base.CloseDirect();
  // Another base's table, linked into this one under a DATA name.
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath("DATA1.DB");
  ASSERT_TRUE(QFile::copy(QString::fromStdString(base.Folder() + "DATA1.DB"), outside));
  QFile outsideFile(outside);
  ASSERT_TRUE(outsideFile.open(QIODevice::ReadOnly));
  const QByteArray before = outsideFile.readAll();
  outsideFile.close();
  // The name DATA9.DB fits the rule for data tables, so the purge would take it for one of the
  // base's own, while the file behind the link lies in another folder.
  ASSERT_TRUE(QFile::link(outside, QString::fromStdString(base.Folder() + "DATA9.DB")));

  const app::RunResult result = Run(base.Folder());
  EXPECT_EQ(result.outcome, RunOutcome::Failed);
  EXPECT_NE(result.message.find("DATA9.DB"), std::string::npos) << result.message;
  EXPECT_TRUE(visits_.empty());
  run_.reset();
  // The patient is still there although a Paradox purge is not undone, so the link must be found
  // before the first table is emptied.
  EXPECT_EQ(base.RowCount("PATIENTS"), 1);
  ASSERT_TRUE(outsideFile.open(QIODevice::ReadOnly));
  // Compared byte by byte with the copy read before the run, since a changed table could still
  // hold the same number of rows.
  EXPECT_TRUE(outsideFile.readAll() == before);
}

// Runs each TEST_P above once for each flavour in the list; the TEST_F cases are not repeated.
INSTANTIATE_TEST_SUITE_P(Flavours, RunOnBase, QN_BASE_FLAVOURS);

}  // namespace
