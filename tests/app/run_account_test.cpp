// A run's account and the characters a Paradox table cannot hold: the real
// program imports a patient "Cœur" "Jean€" (and a duplicate that the base
// refuses) into a base in code page 437 and into one in 1252; pxlib reads
// back what the tables hold, and the account file and the summary tell it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/cli/commands/init_base_command.h"
#include "exportfiles/export_file.h"
#include "exportfiles/split_line.h"
#include "platform/ansi_text.h"
#include "platform/files.h"
#include "tests/support/program.h"
#include "tests/support/pxlib_reader.h"
#include "tests/support/summary_figures.h"
#include "tests/support/test_exports.h"

namespace {

using platform::Ansi;

using Outcome = testing_support::ProgramOutcome;

// Imports small exports into a new base, once per code page, and checks the table, the error
// output and the account file left in the base folder. SetUp creates the base and the export; each
// test may rewrite the export, calls Import, which returns the finished program's outcome, then
// finds the account through AccountFiles and reads its raw bytes here. File contents are compared
// as ANSI bytes, the program's output as Unicode text. A file that cannot be opened reads as an
// empty string, so the searches made in it afterwards fail.
std::string ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The parameter is the code page: true creates the base with --ansi (1252), false without it
// (437).
class RunAccount : public testing::TestWithParam<bool> {
 protected:
  bool Ansi1252() const { return GetParam(); }

  void SetUp() override {
    base_ = dir_.filePath("base");
    QStringList args{base_};
    if (Ansi1252()) args << "--ansi";
    ASSERT_EQ(app::InitBaseCommand().Run(args), 0);
    exportFolder_ = dir_.filePath("export");
    testing_support::WriteMinimalExport(platform::QStringToAnsi(exportFolder_));
    // Opening with WriteOnly truncates, so these rows replace any patient file already in the
    // export; the file is closed when SetUp returns, before a test runs the import.
    QFile patients(exportFolder_ + "/GLB PATIENT.txt");
    ASSERT_TRUE(patients.open(QIODevice::WriteOnly));
    // Both rows carry code 1, so the second is the duplicate. The characters œ and € exist in 1252
    // but not in 437, which is what separates the two variants.
    patients.write(QByteArray::fromStdString(Ansi("CODE PATIENT;NOM;PRENOM\r\n1;Cœur;Jean€\r\n1;DOUBLON;Paul\r\n")));
  }

  Outcome Import(const QStringList& more) {
    return testing_support::RunProgram(
        QStringList{"import", "--export", exportFolder_, "--base", base_, "--yes", "--no-backup"} + more,
        testing_support::ProgramEnvironment(dir_.path()));
  }

  // The name filter leaves out the base's other files, and a run is expected to add exactly one
  // match.
  QStringList AccountFiles() const { return QDir(base_).entryList({"qnimport-*.log"}, QDir::Files, QDir::Name); }

  QTemporaryDir dir_;
  QString base_;
  QString exportFolder_;
};

TEST_P(RunAccount, NearestFormsReachA437TableCountedAndA1252TableKeepsTheCharacters) {
  const Outcome outcome = Import({});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();

  const auto db = platform::FindFileIgnoringCase(platform::QStringToAnsi(base_) + "/", "PATIENTS.DB");
  ASSERT_TRUE(db.has_value());
  const auto read = testing_support::ReadWithPxlib(*db);
  EXPECT_EQ(read.errors, "");
  // One row out of two: the duplicate was refused and not added beside the first.
  ASSERT_EQ(read.rows.size(), 1u);
  std::map<std::string, std::string> row;
  for (size_t i = 0; i < read.fieldNames.size(); ++i) {
    // Only text values are copied. A field that is missing or not text reads back as an empty
    // string through row[...], and the comparisons below then fail.
    if (read.rows[0][i].kind() == engine::Value::Kind::Text) row[read.fieldNames[i]] = read.rows[0][i].text();
  }
  // In 437, œ becomes "oe" and € becomes "EUR", so one character may take several places in the
  // field.
  EXPECT_EQ(row["NOM"], Ansi1252() ? Ansi("Cœur") : "Coeur");
  EXPECT_EQ(row["PRENOM"], Ansi1252() ? Ansi("Jean€") : "JeanEUR");

  // The 2 comes from the œ in NOM and the € in PRENOM; the 1252 table needs no replacement, and
  // the line says "aucun".
  const QString replaced = Ansi1252() ? QString::fromUtf8("(page de code de la table) : aucun")
                                     : QString::fromUtf8("(page de code de la table) : PATIENTS.DB 2");
  EXPECT_TRUE(outcome.err.contains(replaced)) << outcome.err.toStdString();
  EXPECT_FALSE(outcome.out.contains(QString::fromUtf8("Bilan"))) << "the output's lines are the log's";
  ASSERT_EQ(AccountFiles().size(), 1);
  EXPECT_TRUE(outcome.err.contains("Compte rendu : " + base_ + "/" + AccountFiles().first())) << outcome.err.toStdString();
}

TEST_P(RunAccount, TheAccountFileHoldsTheLogAndTheSummaryAndStrictTellsARefusal) {
  // The same data exits with 0 without --strict; here the refused duplicate turns the result into
  // 3.
  const Outcome outcome = Import({"--strict"});
  EXPECT_EQ(outcome.exitCode, 3) << outcome.err.toStdString();
  ASSERT_EQ(AccountFiles().size(), 1);
  const std::string account = ReadAll(base_ + "/" + AccountFiles().first());

  // Windows-1252 with CR LF, as the base's other text files.
  EXPECT_EQ(account.find('\n'), account.find("\r\n") + 1);
  size_t bareLineFeeds = 0;
  // Each comparison adds 0 or 1. The test on i == 0 comes first so that account[i - 1] is never
  // read before the start of the string.
  for (size_t i = 0; i < account.size(); ++i) bareLineFeeds += account[i] == '\n' && (i == 0 || account[i - 1] != '\r');
  EXPECT_EQ(bareLineFeeds, 0u);
  // The patient line balances the two rows of SetUp: 2 read = 1 imported + 0 merged + 0 skipped +
  // 1 refused. A stage with nothing to read still gets its line.
  for (const char* line : {"0 médecins utilisateurs.\r\n", "1 patients importés\r\n", "Fin\r\n\r\n",
                           "Bilan de l'importation, par étape :\r\n",
                           "  Patients : 2 lus = 1 importés + 0 fusionnés + 0 écartés + 1 refusés ; "
                           "2 ligne(s) au journal\r\n",
                           "  Médecins utilisateurs : 0 lus = 0 importés + 0 fusionnés + 0 écartés + 0 refusés\r\n"}) {
    EXPECT_NE(account.find(Ansi(line)), std::string::npos) << line << "\n" << platform::AnsiToUtf8(account);
  }
}

// A code that would stop the run is found before the purge: the run is
// refused, saying where, with a long value cut in its message, and leaves
// no account, having changed nothing.
TEST_P(RunAccount, ARefusedRunPlacesTheFaultAndCutsALongValue) {
  struct Case {
    std::string badCode;
    std::string message;  // as the log and the message box give it
  };
  const std::string huge(5000, 'X');
  for (const Case& c : {Case{"A12", "'A12' n'est pas une valeur entière correcte"},
                        Case{huge, "'" + huge.substr(0, 100) + "...' (5000 caractères) n'est pas une valeur entière "
                                                               "correcte"}}) {
    QFile patients(exportFolder_ + "/GLB PATIENT.txt");
    ASSERT_TRUE(patients.open(QIODevice::WriteOnly));
    patients.write(QByteArray::fromStdString("CODE PATIENT;NOM;PRENOM\r\n1;A;B\r\n" + c.badCode + ";C;D\r\n"));
    patients.close();
    for (const QString& account : AccountFiles()) QFile::remove(base_ + "/" + account);

    const Outcome outcome = Import({});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_LT(outcome.err.size(), 2000) << "a value is quoted whole";
    const QString finding = QString::fromUtf8("Erreur : GLB PATIENT.txt, enregistrement 2, colonne CODE PATIENT : ") +
                            QString::fromUtf8(c.message);
    EXPECT_TRUE(outcome.err.contains(finding)) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.contains(finding)) << outcome.out.toStdString();  // the log
    EXPECT_TRUE(AccountFiles().isEmpty());
  }
}

// On the sample practice, each stage's records set aside (consultations of
// a day already written merged into it, letters without their document
// skipped...) are exactly those its own counter leaves out: the account's
// imported records are the closing line's count, which it then does not
// repeat.
TEST_P(RunAccount, TheSummaryKeepsMergedSkippedAndRefusedRecordsApart) {
  // Written into the folder SetUp already filled, so this test works on the sample practice and
  // not on the two-row patient file.
  testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  const Outcome outcome = Import({});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
  const std::map<std::string, testing_support::StageFigures> stages = testing_support::SummaryFigures(outcome.err);
  ASSERT_EQ(stages.size(), 8u) << outcome.err.toStdString();
  for (const auto& [stage, n] : stages) EXPECT_EQ(n.read, n.imported + n.merged + n.skipped + n.refused) << stage;
  // The balance above would also hold if nothing were ever merged or skipped; these two checks
  // make sure the sample really exercises both cases.
  EXPECT_GT(stages.at("Consultations").merged, 0) << outcome.err.toStdString();
  EXPECT_GT(stages.at("Courriers").skipped, 0) << outcome.err.toStdString();
}

// Each record of the sample set aside on purpose is a line of the rejects
// file beside the account, under its reason, and that line names the record
// where its export file holds it: its number, the line it begins on, its code.
TEST_P(RunAccount, TheRejectsFileNamesEachPlantedSetAsideWhereTheExportHoldsIt) {
  const sample::SampleManifest manifest = testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  const Outcome outcome = Import({});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
  const QStringList rejectsFiles = QDir(base_).entryList({"qnimport-*-rejets.csv"}, QDir::Files);
  ASSERT_EQ(rejectsFiles.size(), 1);
  const std::string text = ReadAll(base_ + "/" + rejectsFiles.first());
  ASSERT_EQ(text.rfind("fichier;enregistrement;ligne;code;raison\r\n", 0), 0u);

  // The code column of each file, as the stage quotes it.
  const std::map<std::string, std::string> codeColumns = {{"CON SOUS CONSULTATION.txt", "CODETITRE"},
                                                          {"COU COURRIER GENERE.txt", "CODE COURRIER GENERE"}};
  std::map<std::string, int64_t> byReason;
  std::map<std::string, std::vector<std::vector<std::string>>> byFile;
  size_t start = text.find("\r\n") + 2;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> values;
    exportfiles::SplitLine(std::string_view(text).substr(start, end - start), values);
    ASSERT_EQ(values.size(), 5u) << text.substr(start, end - start);
    byReason[platform::AnsiToUtf8(values[4].substr(0, values[4].find(" : ")))]++;
    byFile[values[0]].push_back(values);
    start = end + 2;
  }
  const auto expected = [&manifest](const char* key) { return manifest.expected.at(key); };
  EXPECT_EQ(byReason,
            (std::map<std::string, int64_t>{
                {"détail sans texte", expected("ConsultationDetailsEmpty")},
                {"détail d'une consultation non importée", expected("ConsultationDetailsMissingConsultation")},
                {"document du courrier introuvable", expected("LettersMissingDocument")},
                {"prescription sans lien vers une consultation", expected("PrescriptionItemsUnlinked")},
                {"prescription d'une consultation non importée", expected("PrescriptionItemsMissingConsultation")}}));

  for (const auto& [file, lines] : byFile) {
    SCOPED_TRACE(file);
    exportfiles::ExportFile records(platform::QStringToAnsi(exportFolder_) + "/" + file);
    std::vector<std::string> header, values;
    records.ReadHeader(header);
    const auto codeColumn = codeColumns.find(file);
    const size_t column = codeColumn == codeColumns.end()
                              ? header.size()
                              : std::find(header.begin(), header.end(), codeColumn->second) - header.begin();
    for (const std::vector<std::string>& line : lines) {
      while (records.RecordsRead() < std::stoll(line[1]) && !records.AtEnd()) {
        records.ReadExportRecord(values, header.size());
      }
      ASSERT_EQ(records.RecordsRead(), std::stoll(line[1]));
      EXPECT_EQ(records.RecordLine(), std::stoll(line[2])) << "record " << line[1];
      if (column < values.size()) {
        EXPECT_EQ(line[3], values[column]) << "record " << line[1];
      }
    }
  }
}

// What a practice's export always has (an empty detail, a letter without
// its document) leaves --strict at 0; a letters folder that is not there,
// or more set aside than a script allows, gives 3 and says why, in the
// summary for scripts and, for the folder, in one remark of the account.
TEST_P(RunAccount, StrictAndTheSetAsideThresholdTellWhatAPracticeShouldNotHave) {
  testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  struct Case {
    QStringList args;
    int exitCode;
    QStringList exitReasons;
  };
  const QString missing = dir_.filePath("nowhere");
  for (const Case& c :
       {Case{{"--strict"}, 0, {}}, Case{{"--strict", "--letters", missing}, 3, {"letters_folder_missing"}},
        Case{{"--letters", missing}, 0, {}}, Case{{"--max-set-aside", "2"}, 3, {"set_aside_above_threshold"}},
        Case{{"--max-set-aside", "5"}, 0, {}}}) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const QString json = dir_.filePath("summary.json");
    const Outcome outcome = Import(c.args + QStringList{"--summary", json});
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err.toStdString();
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject summary = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(summary["exit_status"].toInt(-1), c.exitCode);
    EXPECT_EQ(summary["exit_reasons"].toVariant().toStringList(), c.exitReasons);
    const bool folderMissing = c.args.contains(missing);
    EXPECT_EQ(summary["remarks"].toArray().size(), folderMissing ? 1 : 0);
    const std::string account = ReadAll(summary["account_file"].toString());
    const std::string remark = Ansi("Remarque : le dossier des courriers ") + platform::QStringToAnsi(missing) +
                               Ansi(" n'existe pas : aucun des ");
    EXPECT_EQ(account.find(remark) != std::string::npos, folderMissing) << platform::AnsiToUtf8(account);
  }
}

INSTANTIATE_TEST_SUITE_P(CodePages, RunAccount, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Ansi1252" : "Cp437"; });

}  // namespace
