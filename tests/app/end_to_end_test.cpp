// The whole program on a small sample practice: `qnimport import` fills a
// Paradox base, a SQLite base and a PostgreSQL base (through QPSQL, and
// through QODBC and psqlODBC), and the tables the
// import writes are read back against the export: row counts, the fields of
// every row, the identifier counters; on Paradox an independent reader of
// the table files (pxlib) reads the same rows as the program's engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/check/export_check.h"
#include "app/run/import_run.h"
#include "app/run/run_summary.h"
#include "database/destination_schema.h"
#include "engine/engine_error.h"
#include "engine/paradox/files/code_page.h"
#include "engine/session.h"
#include "engine/value_conversion.h"
#include "exportfiles/export_file.h"
#include "platform/ansi_text.h"
#include "platform/date_settings.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/path_text.h"
#include "platform/settings_file.h"
#include "stages/line_buffer.h"
#include "tests/support/folder_files.h"
#include "tests/support/passwords.h"
#include "tests/support/postgres_server.h"
#include "tests/support/program.h"
#include "tests/support/pxlib_comparison.h"
#include "tests/support/pxlib_reader.h"
#include "tests/support/scripted_run_view.h"
#include "tests/support/summary_figures.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"
#include "tools/sample/sample_export.h"

namespace {

using testing_support::TestBase;
using Flavour = TestBase::Flavour;

using Record = testing_support::ExportRecord;
using testing_support::ExportRecords;
using testing_support::Row;
using testing_support::StageFigures;
using testing_support::SummaryFigures;
using testing_support::TableCodePage;
using testing_support::Text;

class EndToEnd : public testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    QN_SKIP_WITHOUT_SERVER(GetParam());
    exportFolder_ = platform::QStringToAnsi(dir_.path()) + "/export/";
    lettersFolder_ = exportFolder_ + "Courrier";
    manifest_ = testing_support::WriteSampleExport(exportFolder_);
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, GetParam());
    base_->CreateStandardTables();
    base_->CloseDirect();
  }
  void TearDown() override { base_.reset(); }

  // `qnimport import` on the sample; returns its exit status.
  int RunProgram(int expectedExitCode = 0, const QStringList& more = {}) {
    base_->WriteEngineConfig(dir_.filePath("engine.cfg").toStdString());
    const testing_support::ProgramOutcome outcome = testing_support::RunProgram(
        QStringList{"import", "--export", platform::PathToQString(exportFolder_), "--letters",
                    platform::PathToQString(lettersFolder_), "--base", platform::PathToQString(base_->Folder()),
                    "--yes"} +
            more,
        environment_.isEmpty() ? testing_support::ProgramEnvironment(dir_.path()) : environment_);
    programErr_ = outcome.err;
    EXPECT_EQ(outcome.exitCode, expectedExitCode) << programErr_.toStdString() << outcome.out.toStdString();
    return outcome.exitCode;
  }

  // A run as `qnimport import` makes it, in the test's process; `end` is
  // given the run once it ended.
  void RunInProcess(bool checkBeforePurge, const std::function<void(const app::ImportRun&, const app::RunResult&)>& end,
                    const std::function<void(testing_support::ScriptedRunView&)>& prepare = {}) {
    base_->WriteEngineConfig(dir_.filePath("engine.cfg").toStdString());
    qputenv("QNIMPORT_ENGINE_CONFIG", QFile::encodeName(dir_.filePath("engine.cfg")));
    const std::string dateFormat = platform::ShortDateFormat();
    testing_support::ScriptedRunView view;
    view.script().SetFolders(exportFolder_, exportFolder_ + "Courrier", base_->Folder());
    view.script().Answer(stages::MessageAnswer::Yes);
    if (prepare) prepare(view);
    testing_support::NoPassword passwords;
    {
      app::ImportRun run(*session_, view, passwords);
      if (!checkBeforePurge) run.SkipCheckBeforePurge();
      const app::RunResult result = run.Button1Click();
      end(run, result);
    }
    platform::SetShortDateFormat(dateFormat);
  }

  // The run of `qnimport import` in the test's process, the check before
  // the purge left out; returns the account's summary as the program
  // writes it at the end.
  QString RunPastTheCheck() {
    QString summary;
    RunInProcess(false, [&](const app::ImportRun& run, const app::RunResult& result) {
      EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
      for (const std::string& line : run.account().Summary()) summary += platform::AnsiToQString(line) + '\n';
      app::RunEnd end;
      end.outcome = app::RunOutcome::Failed;
      stoppedSummary_ = QJsonDocument::fromJson(QByteArray::fromStdString(app::RunSummaryJson(run, end))).object();
    });
    return summary;
  }

  // The rows of a table by identifier, read through the test's connection.
  std::map<int64_t, Row> Rows(const std::string& table) { return base_->Rows(table, table + "_ID"); }

  // pxlib reads the table file as the engine reads the table.
  void ExpectPxlibReadsTheSameRows(const std::string& table) {
    // Called for the Paradox flavour only, the one whose tables are files that pxlib can open.
    testing_support::ExpectPxlibReadsAsTheEngine(*base_, table);
  }

  // A text as a table of the base holds it: a Paradox table's code page may
  // lack some characters of the export.
  std::string AsStored(const std::string& table, const std::string& text) {
    // The SQL flavours are expected to give the text back unchanged, so only a Paradox table needs
    // the conversion below.
    if (GetParam() != Flavour::Paradox) return text;
    const auto db = platform::FindFileIgnoringCase(base_->Folder(), table + ".DB");
    // Without a table file the code page falls back to 1252. The test then fails on its comparison
    // of rows and not in this helper.
    const int codePage = db ? TableCodePage(*db) : 1252;
    if (!engine::paradox::IsSupportedCodePage(codePage)) return text;
    int64_t replaced = 0;
    // The text goes to the table's code page and back, so a character that the page lacks turns
    // into the same substitute as in the value read from the table. The count in `replaced` is
    // required by the call and is not looked at.
    return engine::paradox::CodePageToAnsi(
        engine::paradox::AnsiToStoredText(text, codePage, std::string::npos, replaced), codePage);
  }

  // A std::map is sorted by key, so its last entry has the largest identifier. An empty table
  // gives 0.
  static int64_t LargestKey(const std::map<int64_t, Row>& rows) { return rows.empty() ? 0 : rows.rbegin()->first; }

  QTemporaryDir dir_;
  // The program's environment when set; ProgramEnvironment's otherwise.
  QProcessEnvironment environment_;
  std::string exportFolder_;
  std::string lettersFolder_;
  QString programErr_;  // the program's standard error: its summary
  QJsonObject stoppedSummary_;  // RunPastTheCheck's, for scripts
  // Holds the expected results by name and the record counts by export file. The tests read it
  // with at(), which throws on an unknown key, so a misspelt name fails a test and does not pass
  // for 0.
  sample::SampleManifest manifest_;
  std::unique_ptr<engine::Session> session_;
  // Declared after session_, so that it is destroyed first: members go in reverse order, and the
  // base was built on the session.
  std::unique_ptr<TestBase> base_;
};

TEST_P(EndToEnd, SamplePracticeFillsUsersAndCorrespondents) {
  ASSERT_EQ(RunProgram(), 0);

  // MEDECINS: one row per user of the export, the names exactly as read.
  const std::vector<Record> users = ExportRecords(exportFolder_ + "GLB MEDECIN.txt", false);
  const std::map<int64_t, Row> medecins = Rows("MEDECINS");
  EXPECT_EQ(static_cast<int64_t>(medecins.size()), manifest_.expected.at("Users"));
  // Equal sizes here and every exported code found below leave no room for a row that the export
  // does not explain, as long as the codes are distinct.
  ASSERT_EQ(medecins.size(), users.size());
  for (const Record& user : users) {
    const int64_t id = platform::TextToInteger(user.at("CODE MEDECIN"));
    SCOPED_TRACE("MEDECINS " + std::to_string(id));
    // Checked before at(), which would throw on a missing key and end the test without saying
    // which comparison failed.
    ASSERT_EQ(medecins.count(id), 1u);
    const Row& row = medecins.at(id);
    EXPECT_EQ(Text(row, "NOM"), user.at("NOM"));
    EXPECT_EQ(Text(row, "PRENOM"), user.at("PRENOM"));
    // Each user's row refers to itself in this field: the row of user 3 must hold 3.
    EXPECT_EQ(engine::ValueToInteger(row.at("MEDECINS_COMPTABLE_ID")), id);
  }
  // The counter holds the last identifier in use, neither the next free one nor the number of
  // rows: with the keys 1, 2 and 5 it must be 5.
  EXPECT_EQ(base_->Counter("MEDECINS"), LargestKey(medecins));

  // MEDTRAIT: one row per correspondent, the texts trimmed.
  const std::vector<Record> correspondents = ExportRecords(exportFolder_ + "ADR CARNET ADRESSE.txt", true);
  const std::map<int64_t, Row> medtrait = Rows("MEDTRAIT");
  EXPECT_EQ(static_cast<int64_t>(medtrait.size()), manifest_.expected.at("Correspondents"));
  ASSERT_EQ(medtrait.size(), correspondents.size());
  // Each pair is the column of the export, then the field of the table. The two differ for the
  // postal code, read from CODE POSTAL into CP, and for ETAT, which lands in PAYS.
  const std::vector<std::pair<std::string, std::string>> trimmedFields = {
      {"NOM", "NOM"}, {"PRENOM", "PRENOM"}, {"CODE POSTAL", "CP"}, {"VILLE", "VILLE"}, {"ETAT", "PAYS"}};
  for (const Record& correspondent : correspondents) {
    const int64_t id = platform::TextToInteger(correspondent.at("CODE CARNET ADRESSE"));
    SCOPED_TRACE("MEDTRAIT " + std::to_string(id));
    ASSERT_EQ(medtrait.count(id), 1u);
    for (const auto& [column, field] : trimmedFields) {
      // Only the expected side is trimmed, so a blank left at either end by the import shows up as
      // a difference.
      EXPECT_EQ(Text(medtrait.at(id), field), platform::Trim(correspondent.at(column))) << field;
    }
  }
  EXPECT_EQ(base_->Counter("MEDTRAIT"), LargestKey(medtrait));
  EXPECT_EQ(base_->Counter("CPBANKS"), 4);

  if (GetParam() == Flavour::Paradox) {
    ExpectPxlibReadsTheSameRows("MEDECINS");
    ExpectPxlibReadsTheSameRows("MEDTRAIT");
  }
}

TEST_P(EndToEnd, SamplePracticeFillsPatientsAndAntecedents) {
  ASSERT_EQ(RunProgram(), 0);

  const std::vector<Record> patients = ExportRecords(exportFolder_ + "GLB PATIENT.txt", true);
  const std::map<int64_t, Row> rows = Rows("PATIENTS");
  EXPECT_EQ(static_cast<int64_t>(rows.size()), manifest_.expected.at("Patients"));
  ASSERT_EQ(rows.size(), patients.size());
  for (const Record& patient : patients) {
    const int64_t id = platform::TextToInteger(patient.at("CODE PATIENT"));
    SCOPED_TRACE("PATIENTS " + std::to_string(id));
    ASSERT_EQ(rows.count(id), 1u);
    const Row& row = rows.at(id);
    // The patient texts are compared through AsStored, because a Paradox table may have replaced
    // some of their characters.
    EXPECT_EQ(Text(row, "NOM"), AsStored("PATIENTS", patient.at("NOM")));
    EXPECT_EQ(Text(row, "PRENOM"), AsStored("PATIENTS", patient.at("PRENOM")));
    EXPECT_EQ(Text(row, "VILLE"), AsStored("PATIENTS", patient.at("VILLE")));
    EXPECT_EQ(Text(row, "ANCIEN_NUMERO_DE_DOSSIER"), AsStored("PATIENTS", patient.at("NUMERO DOSSIER")));
    EXPECT_EQ(engine::ValueToInteger(row.at("MEDECINS_ID")),
              platform::TextToInteger(patient.at("CODE MEDECIN PROPRIETAIRE")));
    std::string fileNumber = std::to_string(id);
    // Pads the number with zeros to six digits, after which the first character of the name goes
    // in front: patient 42 named DURAND gives D000042. The test on the size matters because the
    // subtraction is unsigned: with seven digits, 6 - 7 would wrap to a huge count. Such a number
    // is kept whole.
    fileNumber.insert(0, fileNumber.size() < 6 ? 6 - fileNumber.size() : 0, '0');
    EXPECT_EQ(Text(row, "N_OMON"), AsStored("PATIENTS", patient.at("NOM").substr(0, 1)) + fileNumber);
  }
  EXPECT_EQ(base_->Counter("PATIENTS"), LargestKey(rows));

  // One ANTECED row per patient, numbered from 1; every antecedent is a line.
  const std::map<int64_t, Row> anteced = Rows("ANTECED");
  ASSERT_EQ(anteced.size(), patients.size());
  // Together with the row count this shows a numbering without gaps from 1: three distinct
  // positive keys whose largest is 3 can only be 1, 2 and 3.
  EXPECT_EQ(LargestKey(anteced), static_cast<int64_t>(patients.size()));
  int64_t antecedents = 0;
  for (const auto& [id, row] : anteced) {
    const std::string autres = Text(row, "AUTRES");
    // The lines are separated by CR, with none after the last, so a text with two CRs holds three
    // antecedents. An empty text must be left out, or a patient without antecedents would count
    // for one.
    if (!autres.empty()) antecedents += 1 + std::count(autres.begin(), autres.end(), '\r');
  }
  EXPECT_EQ(antecedents, manifest_.expected.at("Antecedents"));
  EXPECT_EQ(base_->Counter("ANTECED"), static_cast<int64_t>(patients.size()));

  // The links, numbered 1, 2, 3... in the order of the patients.
  const std::map<int64_t, Row> links = Rows("PATMEDTR");
  EXPECT_EQ(static_cast<int64_t>(links.size()), manifest_.expected.at("PatientCorrespondentLinks"));
  // The same reasoning as for ANTECED: as many links as the largest key means that no number was
  // skipped.
  EXPECT_EQ(LargestKey(links), static_cast<int64_t>(links.size()));
  EXPECT_EQ(base_->Counter("PATMEDTR"), static_cast<int64_t>(links.size()));

  if (GetParam() == Flavour::Paradox) {
    for (const char* table : {"PATIENTS", "ANTECED", "PATMEDTR"}) ExpectPxlibReadsTheSameRows(table);
  }
}

TEST_P(EndToEnd, SamplePracticeOnABaseWithoutTheOptionalPatientFields) {
  // Replaces the base made by SetUp. The new one is fully built before the assignment destroys the
  // old one, so both exist for a moment.
  base_ = std::make_unique<TestBase>(*session_, GetParam());
  // The false leaves out the optional patient fields, which the import then has to add itself
  // before it can fill them.
  base_->CreateStandardTables(false);
  base_->CloseDirect();
  ASSERT_EQ(RunProgram(), 0);

  const std::map<int64_t, Row> rows = Rows("PATIENTS");
  EXPECT_EQ(static_cast<int64_t>(rows.size()), manifest_.expected.at("Patients"));
  for (const Record& patient : ExportRecords(exportFolder_ + "GLB PATIENT.txt", true)) {
    // There is no count check before this at(): a patient without a row throws and ends the test.
    const Row& row = rows.at(platform::TextToInteger(patient.at("CODE PATIENT")));
    EXPECT_EQ(Text(row, "ANCIEN_NUMERO_DE_DOSSIER"), AsStored("PATIENTS", patient.at("NUMERO DOSSIER")));
    EXPECT_EQ(Text(row, "NOM_DE_JEUNE_FILLE"), AsStored("PATIENTS", patient.at("NOM DE NAISSANCE")));
  }
  // The labels of the three added fields, for the destination to show.
  const platform::SettingsFile labels(base_->Folder() + "Patients.FLD");
  EXPECT_EQ(labels.ReadString("Fields", "TELEPHONE_PORTABLE", ""), platform::Ansi("Téléphone portable"));
  EXPECT_EQ(labels.ReadString("Fields", "NOM_DE_JEUNE_FILLE", ""), "Nom de jeune fille");
  EXPECT_EQ(labels.ReadString("Fields", "ANCIEN_NUMERO_DE_DOSSIER", ""), platform::Ansi("Ancien numéro de dossier"));
  // One key for each of the three added fields, so a flag written twice under another name or for
  // a fourth field would be noticed.
  EXPECT_EQ(labels.SectionKeys("Flags").size(), 3u);
  if (GetParam() == Flavour::Paradox) ExpectPxlibReadsTheSameRows("PATIENTS");
}

// What MOTCONSU should hold, from the export alone: one row per patient and
// day in the order first met, its motif the texts joined by CR, its AUTRES
// the details of every code that names it, in file order.
struct ExpectedConsultation {
  int64_t patient = 0;
  std::string motif;
  // Kept apart and not joined, because the separator depends on the kind of base and the test
  // joins them itself.
  std::vector<std::string> details;
};

// Works in two passes. The first groups the consultations by patient and day and notes in byCode
// which row each code went to; the second uses byCode to hang every detail on its row. The second
// pass therefore needs the first one complete.
std::map<int64_t, ExpectedConsultation> ExpectedConsultations(const std::string& exportFolder) {
  std::map<int64_t, ExpectedConsultation> rows;
  std::map<std::pair<std::string, std::string>, int64_t> byPatientAndDay;
  std::map<std::string, int64_t> byCode;
  for (const Record& record : ExportRecords(exportFolder + "CON CONSULTATION.txt", true)) {
    // Keeps what comes before the first blank, so "12/03/2020 10:30" gives "12/03/2020". Without a
    // blank, find returns npos and the whole text is kept. Two consultations at different hours of
    // one day thus share a key.
    const std::string day = record.at("DATE").substr(0, record.at("DATE").find(' '));
    const auto key = std::make_pair(record.at("CODE PATIENT"), day);
    auto found = byPatientAndDay.find(key);
    if (found == byPatientAndDay.end()) {
      // The size is read before rows[id] creates the entry, so the first row gets 1 and the one
      // made after three others gets 4.
      const int64_t id = static_cast<int64_t>(rows.size()) + 1;
      found = byPatientAndDay.emplace(key, id).first;
      rows[id].patient = platform::TextToInteger(record.at("CODE PATIENT"));
    }
    ExpectedConsultation& row = rows[found->second];
    const std::string& text = record.at("DONNEES");
    // An empty text adds no separator either: "a", "" and "b" on one day give "a\rb".
    if (!text.empty()) row.motif = row.motif.empty() ? text : row.motif + "\r" + text;
    // Every code is noted, also one merged into an earlier row, so that its details reach that
    // row. If a code comes twice, emplace keeps the row of the first.
    byCode.emplace(record.at("CODETITRE"), found->second);
  }
  for (const Record& detail : ExportRecords(exportFolder + "CON SOUS CONSULTATION.txt", true)) {
    const auto found = byCode.find(detail.at("CODETITRE"));
    // A detail whose code belongs to no consultation, or whose text is empty, leaves no trace in
    // the table. ExpectedStages counts these two cases among the records set aside.
    if (found == byCode.end() || detail.at("DONNEES").empty()) continue;
    rows[found->second].details.push_back(detail.at("DONNEES"));
  }
  return rows;
}

TEST_P(EndToEnd, SamplePracticeFillsConsultationsAndDetails) {
  ASSERT_EQ(RunProgram(), 0);

  const std::map<int64_t, ExpectedConsultation> expected = ExpectedConsultations(exportFolder_);
  const std::map<int64_t, Row> rows = Rows("MOTCONSU");
  EXPECT_EQ(static_cast<int64_t>(rows.size()), manifest_.expected.at("Consultations"));
  ASSERT_EQ(rows.size(), expected.size());
  int64_t details = 0;
  for (const auto& [id, consultation] : expected) {
    SCOPED_TRACE("MOTCONSU " + std::to_string(id));
    ASSERT_EQ(rows.count(id), 1u);
    const Row& row = rows.at(id);
    EXPECT_EQ(engine::ValueToInteger(row.at("PATIENTS_ID")), consultation.patient);
    EXPECT_EQ(Text(row, "MOTIF_DE_CONSULTATION"), AsStored("MOTCONSU", consultation.motif));
    // A SQL server's details are lines ending in CR LF, a Paradox table's
    // are separated by one CR.
    std::string autres;
    stages::LineBuffer buffer;
    for (const std::string& detail : consultation.details) {
      if (base_->IsSql()) {
        // The text leaves the buffer and is loaded back before each new line, so the expected
        // value includes whatever LineBuffer does to a text on that round trip.
        const std::string stored = buffer.Text();
        buffer.Load(stored);
        buffer.AppendLine(detail);
        autres = buffer.Text();
      } else {
        autres = autres.empty() ? detail : autres + "\r" + detail;
      }
    }
    EXPECT_EQ(Text(row, "AUTRES"), AsStored("MOTCONSU", autres));
    // Counted from the export's own grouping, then held against the manifest, which checks
    // ExpectedConsultations as well as the import.
    details += static_cast<int64_t>(consultation.details.size());
  }
  EXPECT_EQ(details, manifest_.expected.at("ConsultationDetails"));
  EXPECT_EQ(base_->Counter("MOTCONSU"), static_cast<int64_t>(rows.size()));

  if (GetParam() == Flavour::Paradox) ExpectPxlibReadsTheSameRows("MOTCONSU");
}

// "ő" has no Windows-1252 byte. Folders so named are those folders: the
// import reads the export and the letters of "export-ő" and "courriers-ő"
// and fills the base "cab-ő" (whose SQLite file is inside it), its backup
// puts it back (Paradox), while the base "cab-?" keeps what an earlier
// import left, byte for byte.
TEST_P(EndToEnd, FoldersNamedOutsideWindows1252AreThoseFolders) {
  base_ = std::make_unique<TestBase>(*session_, GetParam(), platform::PathFromQString(dir_.filePath("cab-?")));
  base_->CreateStandardTables();
  base_->CloseDirect();
  ASSERT_EQ(RunProgram(), 0);
  const std::string question = base_->Folder();
  const TestBase::Snapshot questionRows = base_->TakeSnapshot();
  const std::map<QString, QByteArray> questionBytes = testing_support::FilesUnder(platform::PathToQString(question));
  std::unique_ptr<TestBase> questionBase = std::move(base_);

  const QString exportDir = dir_.filePath(QString::fromUtf8("export-ő"));
  const QString lettersDir = dir_.filePath(QString::fromUtf8("courriers-ő"));
  ASSERT_TRUE(QDir().rename(platform::PathToQString(exportFolder_), exportDir));
  ASSERT_TRUE(QDir().rename(exportDir + "/Courrier", lettersDir));
  exportFolder_ = platform::PathFromQString(exportDir) + "/";
  lettersFolder_ = platform::PathFromQString(lettersDir);
  base_ = std::make_unique<TestBase>(*session_, GetParam(),
                                     platform::PathFromQString(dir_.filePath(QString::fromUtf8("cab-ő"))));
  base_->CreateStandardTables();
  base_->CloseDirect();
  ASSERT_EQ(RunProgram(), 0);

  EXPECT_EQ(static_cast<int64_t>(Rows("PATIENTS").size()), manifest_.expected.at("Patients"));
  EXPECT_EQ(static_cast<int64_t>(Rows("LETTERS").size()), manifest_.expected.at("Letters"));
  EXPECT_TRUE(platform::FileExists(base_->Folder() + "Letters/LET1.HED"));
  if (GetParam() == Flavour::Paradox) ExpectPxlibReadsTheSameRows("PATIENTS");

  // A Paradox base's backup beside it is "cab-ő.backup-...", and puts it back.
  if (GetParam() == Flavour::Paradox) {
    const testing_support::ProgramOutcome restored = testing_support::RunProgram(
        {"restore", platform::PathToQString(base_->Folder())}, testing_support::ProgramEnvironment(dir_.path()));
    EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_FALSE(platform::FileExists(base_->Folder() + "Letters/LET1.HED"));
    EXPECT_EQ(base_->RowCount("PATIENTS"), 0);
  }
  EXPECT_TRUE(testing_support::FilesUnder(platform::PathToQString(question)) == questionBytes) << "cab-? changed";
  EXPECT_EQ(questionBase->TakeSnapshot(), questionRows);
}

TEST_P(EndToEnd, SamplePracticeFillsLettersAndTheirDocuments) {
  ASSERT_EQ(RunProgram(), 0);

  // The letters whose document is in the letters folder, numbered in file
  // order; each LETn.HED holds its own letter's bytes.
  const std::string letters = exportFolder_ + "Courrier";
  const std::map<int64_t, Row> rows = Rows("LETTERS");
  EXPECT_EQ(static_cast<int64_t>(rows.size()), manifest_.expected.at("Letters"));
  int64_t id = 0;
  for (const Record& letter : ExportRecords(exportFolder_ + "COU COURRIER GENERE.txt", true)) {
    const auto document =
        platform::FindFileIgnoringCase(letters, platform::PathName(letter.at("NOM FICHIER")) + ".RTF");
    if (!document) continue;
    ++id;
    SCOPED_TRACE("LETTERS " + std::to_string(id));
    ASSERT_EQ(rows.count(id), 1u);
    const Row& row = rows.at(id);
    const std::string fileName = "LET" + std::to_string(id) + ".HED";
    EXPECT_EQ(Text(row, "FILENAME"), fileName);
    EXPECT_EQ(engine::ValueToInteger(row.at("PATIENTS_ID")), platform::TextToInteger(letter.at("CODE PATIENT")));
    EXPECT_EQ(Text(row, "DESCRIPTION"), AsStored("LETTERS", letter.at("LIBELLE")));
    const std::string day = letter.at("DATE").substr(0, letter.at("DATE").find(' '));
    EXPECT_EQ(engine::ValueToDate(row.at("DATE_CONSULTATION")), QDate::fromString(QString::fromStdString(day), "dd/MM/yyyy"));
    QFile source(QString::fromStdString(*document));
    QFile copy(QString::fromStdString(base_->Folder() + "/Letters/" + fileName));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << fileName;
    EXPECT_TRUE(source.readAll() == copy.readAll()) << fileName;
  }
  EXPECT_EQ(id, static_cast<int64_t>(rows.size()));
  EXPECT_EQ(base_->Counter("LETTERS"), id);
  if (GetParam() == Flavour::Paradox) ExpectPxlibReadsTheSameRows("LETTERS");
}

TEST_P(EndToEnd, SamplePracticeFillsThePrescriptionTable) {
  ASSERT_EQ(RunProgram(), 0);

  // One row per patient and consultation day, numbered by the item that
  // created it; each names a consultation of that patient and day.
  const std::string table(database::kPrescriptionTable);
  const std::map<int64_t, Row> rows = Rows(table);
  EXPECT_EQ(static_cast<int64_t>(rows.size()), manifest_.expected.at("PrescriptionRows"));
  const std::map<int64_t, Row> consultations = Rows("MOTCONSU");
  for (const auto& [id, row] : rows) {
    SCOPED_TRACE(table + " " + std::to_string(id));
    const int64_t motconsu = engine::ValueToInteger(row.at("MOTCONSU_ID"));
    // The consultation must exist before its patient and date can be compared with those of the
    // prescription row.
    ASSERT_EQ(consultations.count(motconsu), 1u);
    const Row& consultation = consultations.at(motconsu);
    EXPECT_EQ(engine::ValueToInteger(row.at("PATIENTS_ID")), engine::ValueToInteger(consultation.at("PATIENTS_ID")));
    EXPECT_EQ(engine::ValueToDate(row.at("DATE_CONSULTATION")), engine::ValueToDate(consultation.at("DATE_CONSULTATION")));
    EXPECT_FALSE(Text(row, "PRESCRIPTION").empty());
  }
  // The counter follows the items and not the rows, so LargestKey would be wrong here. If items 1
  // and 2 create rows and item 3 joins row 1, the keys are 1 and 2 but the counter is 3.
  EXPECT_EQ(base_->Counter(table), manifest_.expected.at("PrescriptionItems"));
  if (GetParam() == Flavour::Paradox) ExpectPxlibReadsTheSameRows(table);
}

// What each stage of a complete run of the sample gives, as its manifest says.
struct ExpectedStage {
  // Must match the program's summary to the letter, since it is the key under which the figures
  // are looked up.
  const char* label;
  const char* exportFile;
  int64_t imported;
  int64_t setAside;  // merged, skipped and refused together
};

// The order is that of the run. The test of the stopped run takes the first four entries by index,
// so a stage inserted or moved here changes what that test checks.
std::vector<ExpectedStage> ExpectedStages(const sample::SampleManifest& manifest) {
  const auto expected = [&manifest](const std::string& key) { return manifest.expected.at(key); };
  return {
      {"Médecins utilisateurs", "GLB MEDECIN.txt", expected("Users"), 0},
      {"Médecins correspondants", "ADR CARNET ADRESSE.txt", expected("Correspondents"), 0},
      {"Patients", "GLB PATIENT.txt", expected("Patients"), 0},
      {"Antécédents", "ANT ANTECEDENT PATIENT.txt", expected("Antecedents"), 0},
      {"Consultations", "CON CONSULTATION.txt", expected("Consultations"), expected("ConsultationsMerged")},
      {"Détail des consultations", "CON SOUS CONSULTATION.txt", expected("ConsultationDetails"),
       expected("ConsultationDetailsEmpty") + expected("ConsultationDetailsMissingConsultation")},
      {"Courriers", "COU COURRIER GENERE.txt", expected("Letters"), expected("LettersMissingDocument")},
      {"Prescriptions", "ORD PRESCRIPTION.txt", expected("PrescriptionItems"),
       expected("PrescriptionItemsUnlinked") + expected("PrescriptionItemsMissingConsultation")},
  };
}

void ExpectStageAsTheManifestSays(const std::map<std::string, StageFigures>& stages, const ExpectedStage& stage,
                                  const sample::SampleManifest& manifest, const QString& programErr) {
  SCOPED_TRACE(stage.label);
  // The ASSERT leaves this function only, before the at() below could throw. The caller goes on
  // with its next stage.
  ASSERT_EQ(stages.count(stage.label), 1u) << programErr.toStdString();
  const StageFigures& figures = stages.at(stage.label);
  EXPECT_EQ(figures.read, manifest.records.at(stage.exportFile));
  EXPECT_EQ(figures.imported, stage.imported);
  // The manifest gives one total for the records set aside, hence the sum. As the next check wants
  // no refusal, the total must consist of merged and skipped records alone.
  EXPECT_EQ(figures.merged + figures.skipped + figures.refused, stage.setAside);
  EXPECT_EQ(figures.refused, 0);
}

// The summary for scripts gives each stage's figures and reasons as the
// sample planted them; --strict takes none of them for a fault.
void ExpectJsonSummaryAsTheManifestSays(const QString& path, const sample::SampleManifest& manifest) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject summary = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(summary["exit_status"].toInt(-1), 0);
  EXPECT_EQ(summary["outcome"].toString(), "completed");
  EXPECT_EQ(summary["exit_reasons"].toArray().size(), 0);
  EXPECT_TRUE(QFile::exists(summary["account_file"].toString()));
  EXPECT_TRUE(QFile::exists(summary["rejects_file"].toString()));
  const auto expected = [&manifest](const char* key) { return static_cast<qint64>(manifest.expected.at(key)); };
  struct Stage {
    const char* key;
    qint64 imported;
    QJsonObject merged, skipped;
  };
  const std::vector<Stage> stages = {
      {"users", expected("Users"), {}, {}},
      {"correspondents", expected("Correspondents"), {}, {}},
      {"patients", expected("Patients"), {}, {}},
      {"antecedents", expected("Antecedents"), {}, {}},
      {"consultations", expected("Consultations"), {{"same_day_consultation", expected("ConsultationsMerged")}}, {}},
      {"consultation_details",
       expected("ConsultationDetails"),
       {},
       {{"empty_detail", expected("ConsultationDetailsEmpty")},
        {"detail_consultation_missing", expected("ConsultationDetailsMissingConsultation")}}},
      {"letters", expected("Letters"), {}, {{"letter_document_missing", expected("LettersMissingDocument")}}},
      {"prescriptions",
       expected("PrescriptionItems"),
       {},
       {{"prescription_unlinked", expected("PrescriptionItemsUnlinked")},
        {"prescription_consultation_missing", expected("PrescriptionItemsMissingConsultation")}}}};
  const QJsonArray given = summary["stages"].toArray();
  ASSERT_EQ(given.size(), static_cast<qsizetype>(stages.size()));
  for (size_t i = 0; i < stages.size(); ++i) {
    const QJsonObject stage = given[static_cast<qsizetype>(i)].toObject();
    SCOPED_TRACE(stages[i].key);
    EXPECT_EQ(stage["key"].toString(), stages[i].key);
    EXPECT_TRUE(stage["completed"].toBool());
    EXPECT_EQ(stage["read"].toInteger(), manifest.records.at(stage["export_file"].toString().toStdString()));
    EXPECT_EQ(stage["imported"].toInteger(), stages[i].imported);
    EXPECT_EQ(stage["merged_by_reason"].toObject(), stages[i].merged);
    EXPECT_EQ(stage["skipped_by_reason"].toObject(), stages[i].skipped);
    EXPECT_EQ(stage["refused"].toInteger(-1), 0);
  }
}

TEST_P(EndToEnd, SamplePracticeSummaryAddsUpAgainstTheManifest) {
  const QString json = dir_.filePath("summary.json");
  ASSERT_EQ(RunProgram(0, {"--strict", "--summary", json}), 0);
  ExpectJsonSummaryAsTheManifestSays(json, manifest_);
  const std::map<std::string, StageFigures> stages = SummaryFigures(programErr_);
  ASSERT_EQ(stages.size(), 8u) << programErr_.toStdString();
  for (const ExpectedStage& stage : ExpectedStages(manifest_)) {
    ExpectStageAsTheManifestSays(stages, stage, manifest_, programErr_);
  }
  EXPECT_EQ(stages.at("Consultations").merged, manifest_.expected.at("ConsultationsMerged"));
  EXPECT_EQ(stages.at("Courriers").skipped, manifest_.expected.at("LettersMissingDocument"));
}

// Adds a record to an export file, first or last: `values` in their
// columns, every other column empty.
void PlantRecord(const std::string& path, const std::map<std::string, std::string>& values, bool first) {
  QFile file(platform::AnsiToQString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  file.close();
  const qsizetype afterHeader = bytes.indexOf("\r\n") + 2;
  QList<QByteArray> record;
  for (const QByteArray& column : bytes.left(afterHeader - 2).split(';')) {
    const auto value = values.find(column.toStdString());
    record.append(value == values.end() ? QByteArray() : QByteArray::fromStdString(value->second));
  }
  bytes.insert(first ? afterHeader : bytes.size(), record.join(';') + "\r\n");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Every row of the tables a run writes, as text, by table.
std::map<std::string, QByteArray> TablesContent(TestBase& base) {
  std::map<std::string, QByteArray> content;
  for (const engine::TableSchema& table : database::DestinationTables()) {
    QByteArray rows;
    std::vector<std::vector<engine::Value>> tableRows;
    try {
      tableRows = base.TableRows(table.name);
    } catch (const engine::EngineError&) {
      rows = "(no such table)";
    }
    for (const std::vector<engine::Value>& row : tableRows) {
      for (const engine::Value& value : row) rows += QByteArray::fromStdString(engine::ValueToText(value)) + ';';
      rows += '\n';
    }
    content["table " + table.name] = rows;
  }
  base.CloseDirect();
  return content;
}

// What a base holds: every file of its folder (a Paradox or SQLite base),
// and on a server every row of the tables a run writes.
std::map<std::string, QByteArray> BaseContent(TestBase& base) {
  std::map<std::string, QByteArray> content;
  for (const auto& [path, bytes] : testing_support::FilesUnder(platform::AnsiToQString(base.Folder()))) {
    content[path.toStdString()] = bytes;
  }
  if (base.IsSql()) content.merge(TablesContent(base));
  return content;
}

// Dates are read day first whatever the machine's locale: the practice
// imported under each locale gives the same tables.
TEST_P(EndToEnd, TheSamePracticeGivesTheSameTablesUnderAnyLocale) {
  std::optional<std::map<std::string, QByteArray>> first;
  for (const char* locale : {"en_US.UTF-8", "C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    environment_ = testing_support::ProgramEnvironment(dir_.path());
    for (const char* name : {"LC_ALL", "LC_TIME", "LC_CTYPE", "LANGUAGE"}) {
      environment_.remove(QString::fromLatin1(name));
    }
    environment_.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    ASSERT_EQ(RunProgram(), 0);
    std::map<std::string, QByteArray> tables = TablesContent(*base_);
    if (!first) {
      first = std::move(tables);
    } else {
      EXPECT_TRUE(tables == *first) << "other tables under " << locale;
    }
  }
}

// A copy of the sample with one fault planted that would stop the run after
// its purge: `check` names the file and exits 1; `import` into the base of
// an earlier import exits 1, naming the file, and the base stays as it was.
TEST_P(EndToEnd, APlantedFaultRefusesTheRunAndLeavesTheEarlierImportAsItWas) {
  ASSERT_EQ(RunProgram(), 0);
  const std::map<std::string, QByteArray> before = BaseContent(*base_);
  const std::string originalExport = exportFolder_;
  const auto first = [&](const char* file, bool joined) {
    return ExportRecords(originalExport + file, joined).front();
  };
  const struct {
    const char* file;
    std::map<std::string, std::string> record;  // the planted one, first of its file
    bool paradoxOnly;
  } faults[] = {
      {"GLB PATIENT.txt", {{"CODE PATIENT", "12x"}, {"NOM", "PLANTE"}}, false},
      {"LIN LIENS CONSULTATION.txt",
       {{"CODE PATIENT", "1"}, {"CODE CONSULTATION", "x7"}, {"CODE ORDONNANCE", "1"}},
       false},
      {"ORD PRESCRIPTION.txt", {{"CODE ORDONNANCE", "4x"}}, false},
      {"GLB MEDECIN.txt", first("GLB MEDECIN.txt", false), false},
      {"ADR CARNET ADRESSE.txt",
       {{"CODE CARNET ADRESSE", first("ADR CARNET ADRESSE.txt", true).at("CODE CARNET ADRESSE")}},
       false},
      // A Paradox table's date field refuses it; a SQL run dates the letter of the day.
      {"COU COURRIER GENERE.txt",
       {{"CODE COURRIER GENERE", "999999"},
        {"CODE PATIENT", first("COU COURRIER GENERE.txt", true).at("CODE PATIENT")},
        {"DATE", "31/02/2001 10:00:00"}},
       true},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.file);
    if (fault.paradoxOnly && base_->IsSql()) continue;
    QTemporaryDir copy;
    exportFolder_ = platform::QStringToAnsi(copy.path()) + "/";
    for (const QString& name : QDir(platform::AnsiToQString(originalExport)).entryList(QDir::Files)) {
      ASSERT_TRUE(QFile::copy(platform::AnsiToQString(originalExport) + name, copy.filePath(name)));
    }
    PlantRecord(exportFolder_ + fault.file, fault.record, true);

    base_->WriteEngineConfig(dir_.filePath("engine.cfg").toStdString());
    const testing_support::ProgramOutcome check = testing_support::RunProgram(
        {"check", "--export", copy.path(), "--base", platform::AnsiToQString(base_->Folder())},
        testing_support::ProgramEnvironment(dir_.path()));
    EXPECT_EQ(check.exitCode, 1) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("Erreur : ") + QString::fromLatin1(fault.file)))
        << check.out.toStdString();

    RunProgram(1);
    EXPECT_TRUE(programErr_.contains(QStringLiteral("Erreur : ") + QString::fromLatin1(fault.file)))
        << programErr_.toStdString();
    EXPECT_TRUE(BaseContent(*base_) == before) << "the base changed";
  }
  exportFolder_ = originalExport;
}

// A base lacking a table the run writes, the IMAGES table that its purge
// empties: `check --base` names it, and `import` into that base holding an
// earlier import exits 1, naming it, before the purge: the base stays as it was.
TEST_P(EndToEnd, ABaseLackingATableRefusesTheRunBeforeItsPurge) {
  ASSERT_EQ(RunProgram(), 0);
  if (base_->IsSql()) {
    base_->Direct().Execute("DROP TABLE IMAGES", {});
    base_->CloseDirect();
  } else {
    for (const QString& name : QDir(platform::AnsiToQString(base_->Folder())).entryList({"IMAGES.*"}, QDir::Files)) {
      ASSERT_TRUE(QFile::remove(platform::AnsiToQString(base_->Folder()) + name));
    }
  }
  const std::map<std::string, QByteArray> before = BaseContent(*base_);
  ASSERT_GT(base_->RowCount("PATIENTS"), 0);
  base_->CloseDirect();

  const testing_support::ProgramOutcome check = testing_support::RunProgram(
      {"check", "--export", platform::AnsiToQString(exportFolder_), "--base", platform::AnsiToQString(base_->Folder())},
      testing_support::ProgramEnvironment(dir_.path()));
  EXPECT_EQ(check.exitCode, 1) << check.out.toStdString();
  EXPECT_TRUE(check.out.contains(QStringLiteral("Erreur : table IMAGES :"))) << check.out.toStdString();

  RunProgram(1);
  EXPECT_TRUE(programErr_.contains(QStringLiteral("Erreur : table IMAGES :"))) << programErr_.toStdString();
  EXPECT_TRUE(BaseContent(*base_) == before) << "the base changed";
}

// A code that is no number stops the run in the 150th consultation: the
// summary gives the four stages before it as a complete run would, and the
// consultations up to the record it stopped in, with what became of the
// records before it. The check before the purge refuses such a run: this
// one goes past it, in the test's own process, as a run stopped by what no
// check foresees.
TEST_P(EndToEnd, SamplePracticeStoppedByABadCodeSumsUpTheStagesItRan) {
  const std::string path = exportFolder_ + "CON CONSULTATION.txt";
  constexpr int64_t kStopRecord = 150;
  int64_t stopLine = 0;
  {
    exportfiles::ExportFile records(path);
    std::vector<std::string> header, values;
    records.ReadHeader(header);
    for (int64_t i = 0; i < kStopRecord; ++i) records.ReadExportRecord(values, header.size());
    stopLine = records.RecordLine();
  }
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  file.close();
  qsizetype lineStart = 0;
  for (int64_t line = 1; line < stopLine; ++line) lineStart = bytes.indexOf("\r\n", lineStart) + 2;
  const qsizetype secondField = bytes.indexOf(';', lineStart) + 1;
  ASSERT_GT(secondField, lineStart);
  bytes.insert(secondField, "X");  // CODE PATIENT of the record
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  file.close();

  programErr_ = RunPastTheCheck();
  const std::map<std::string, StageFigures> stages = SummaryFigures(programErr_);
  const std::vector<ExpectedStage> expected = ExpectedStages(manifest_);
  for (size_t i = 0; i < 4; ++i) ExpectStageAsTheManifestSays(stages, expected[i], manifest_, programErr_);
  EXPECT_EQ(stages.count("Consultations"), 0u) << programErr_.toStdString();
  EXPECT_EQ(stages.count("Courriers"), 0u) << programErr_.toStdString();
  const QRegularExpression stopped(
      QString::fromUtf8(
          "  Consultations : %1 lus sur %2, étape arrêtée pendant l'enregistrement %1 : ([0-9]+) importés \\+ ([0-9]+) "
          "fusionnés \\+ 0 écartés \\+ 0 refusés")
          .arg(kStopRecord)
          .arg(manifest_.records.at("CON CONSULTATION.txt")));
  const QRegularExpressionMatch match = stopped.match(programErr_);
  ASSERT_TRUE(match.hasMatch()) << programErr_.toStdString();
  EXPECT_EQ(match.captured(1).toLongLong() + match.captured(2).toLongLong(), kStopRecord - 1);
  EXPECT_GT(match.captured(1).toLongLong(), 0);
  EXPECT_TRUE(programErr_.contains(QString::fromUtf8("Importation arrêtée avant la fin : ")))
      << programErr_.toStdString();
  EXPECT_TRUE(
      programErr_.contains(QStringLiteral("CON CONSULTATION.txt, ligne %1, colonne 2 (CODE PATIENT)").arg(stopLine)))
      << programErr_.toStdString();

  // The summary for scripts says the same of the stopped stage.
  EXPECT_EQ(stoppedSummary_["outcome"].toString(), "stopped");
  const QJsonArray stageObjects = stoppedSummary_["stages"].toArray();
  ASSERT_EQ(stageObjects.size(), 5);
  const QJsonObject consultations = stageObjects[4].toObject();
  EXPECT_EQ(consultations["key"].toString(), "consultations");
  EXPECT_FALSE(consultations["completed"].toBool(true));
  EXPECT_EQ(consultations["read"].toInteger(), kStopRecord);
  EXPECT_EQ(consultations["records_in_file"].toInteger(), manifest_.records.at("CON CONSULTATION.txt"));
  EXPECT_EQ(consultations["imported"].toInteger() + consultations["merged"].toInteger(), kStopRecord - 1);
}

// The check and the run agree: on the sample, with records the run sets
// aside planted in its files (a patient twice, a consultation without a
// date, a detail and a letter that find nothing to attach to), the check
// finds no error, the run completes, and the records the check's warnings
// name are those the run's account sets aside, file by file. (That its
// errors are what stops a run, the stages' tests of the records that stop
// them and APlantedFaultRefusesTheRun... show.)
TEST_P(EndToEnd, TheCheckNamesTheRecordsTheRunSetsAside) {
  const auto plant = [&](const char* file, const std::map<std::string, std::string>& record) {
    PlantRecord(exportFolder_ + file, record, false);
  };
  const Record patient = ExportRecords(exportFolder_ + "GLB PATIENT.txt", true).front();
  plant("GLB PATIENT.txt", {{"CODE PATIENT", patient.at("CODE PATIENT")}, {"NOM", "DOUBLE"}});
  plant("CON CONSULTATION.txt", {{"CODETITRE", "990001"}, {"CODE PATIENT", patient.at("CODE PATIENT")}});
  plant("CON SOUS CONSULTATION.txt", {{"CODETITRE", "990002"}, {"DONNEES", "texte"}});
  plant("COU COURRIER GENERE.txt", {{"CODE COURRIER GENERE", "990003"},
                                    {"CODE PATIENT", patient.at("CODE PATIENT")},
                                    {"DATE", "01/02/2003"},
                                    {"NOM FICHIER", "ABSENT"}});

  app::ExportCheckOptions options;
  options.sqlBase = base_->IsSql();
  options.baseFolder = base_->Folder();
  std::map<std::string, std::set<int64_t>> predicted;
  for (const app::ExportProblem& problem : app::CheckExport(exportFolder_, exportFolder_ + "Courrier", options)) {
    EXPECT_EQ(problem.severity, app::ExportProblem::Severity::Warning) << app::FormatProblem(problem).toStdString();
    if (problem.place == app::ExportProblem::Place::Record) {
      predicted[platform::QStringToAnsi(problem.file)].insert(problem.number);
    }
  }

  std::map<std::string, std::set<int64_t>> setAside;
  RunInProcess(true, [&](const app::ImportRun& run, const app::RunResult& result) {
    EXPECT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
    for (const app::StageAccount& stage : run.account().stages()) {
      for (const auto& [reason, record] : stage.rejects) setAside[stage.exportFile].insert(record.record);
    }
  });
  EXPECT_EQ(predicted, setAside);
  EXPECT_EQ(predicted.count("GLB PATIENT.txt"), 1u);
  EXPECT_EQ(predicted.count("COU COURRIER GENERE.txt"), 1u);
}

// The check lets the window keep up while it reads; the program closed
// then stops the run before its purge, the earlier import as it was.
TEST_P(EndToEnd, ClosingTheProgramDuringTheCheckLeavesTheBaseAsItWas) {
  ASSERT_EQ(RunProgram(), 0);
  const std::map<std::string, QByteArray> before = BaseContent(*base_);
  const testing_support::ScriptedRunView* shown = nullptr;
  RunInProcess(
      true,
      [&](const app::ImportRun& run, const app::RunResult& result) {
        // The window's closing raises, as the scripted view's does.
        EXPECT_EQ(result.outcome, app::RunOutcome::Failed) << result.message;
        EXPECT_EQ(result.message, "fermeture du programme");
        EXPECT_FALSE(run.HasAccount());
        EXPECT_TRUE(shown->Steps().empty()) << "closed in " << shown->Steps().front();
      },
      [&](testing_support::ScriptedRunView& view) {
        view.script().CloseAtYield(1);
        shown = &view;
      });
  EXPECT_TRUE(BaseContent(*base_) == before) << "the base changed";
}

// Every test above runs once for each of the four flavours, with the flavour as part of its name.
INSTANTIATE_TEST_SUITE_P(Bases, EndToEnd,
                         testing::Values(Flavour::Paradox, Flavour::Sqlite, Flavour::Postgres, Flavour::PostgresOdbc),
                         testing_support::FlavourTestName);

}  // namespace
