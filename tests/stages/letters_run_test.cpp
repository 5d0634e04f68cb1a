// The letters stage, run by the real run driver on a Paradox folder, a
// SQLite file and a PostgreSQL database: the LETTERS rows read back, and the
// documents of the base's document folder compared byte for byte with the
// letters folder's.
#include <gtest/gtest.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/run/import_run.h"
#include "database/sql_login.h"
#include "engine/session.h"
#include "engine/value_conversion.h"
#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "stages/run_context.h"
#include "stages/stages.h"
#include "tests/platform/faulty_env.h"
#include "tests/support/passwords.h"
#include "tests/support/stage_run_test.h"

namespace {

using platform::Ansi;
using testing_support::StageRunTest;
using testing_support::TestBase;

const char kLettersFile[] = "COU COURRIER GENERE.txt";
const char kHeader[] = "CODE COURRIER GENERE;CODE PATIENT;DATE;LIBELLE;NOM FICHIER";

// Bytes that differ from one document to the next, and within one.
std::string Bytes(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + seed * 17 + 7);
  return bytes;
}

// Paths here are the file system's own (UTF-8).
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LettersRun : public StageRunTest {
 protected:
  // The letters folder the run is given, and the base's document folder.
  std::string LettersFolder() const { return ExportFolder() + "/Courrier/"; }
  std::string DocumentFolder() { return base().Folder() + "Letters/"; }

  // A document of the letters folder; `name` in UTF-8, as on disk.
  void WriteDocument(const std::string& name, const std::string& bytes) {
    QDir().mkpath(QString::fromUtf8(LettersFolder() + name).section('/', 0, -2));
    WriteFile(LettersFolder() + name, bytes);
  }
  std::optional<std::string> Document(const std::string& fileName) {
    return ReadFile(DocumentFolder() + fileName);
  }
  // The names in the document folder, sorted.
  std::vector<std::string> DocumentFolderNames() {
    std::vector<std::string> names;
    for (const QString& name :
         QDir(QString::fromStdString(DocumentFolder()))
             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
  }

  void WriteLetters(std::vector<std::string> records) {
    records.insert(records.begin(), kHeader);
    WriteExport(kLettersFile, records);
  }

  std::map<int64_t, Row> Letters() { return Rows("LETTERS", "Letters_ID"); }

  // The flavour's line for a missing document.
  std::string MissingLine(const std::string& name) {
    return IsSql() ? "Le document " + Ansi(LettersFolder() + name) + ".RTF n'existe pas."
                   : "Le document " + Ansi(name) + " n'existe pas.";
  }
  // A date as the run writes it: month first on a SQL server.
  std::string DateText(const QDate& date) {
    return date.toString(IsSql() ? "MM/dd/yyyy" : "dd/MM/yyyy").toStdString();
  }
  // The status lines of the letters, in order.
  std::vector<std::string> LetterStatuses() {
    const std::vector<std::string>& statuses = script().StatusHistory();
    auto at = std::find(statuses.begin(), statuses.end(), "Importation des courriers");
    std::vector<std::string> letters;
    for (; at != statuses.end(); ++at)
      if (at->rfind("Courrier ", 0) == 0) letters.push_back(*at);
    return letters;
  }
  // The log lines of the letters stage, in order.
  std::vector<std::string> LetterLog() {
    const auto ends = [](const std::string& line, const std::string& end) {
      return line.size() >= end.size() &&
             line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    std::vector<std::string> lines;
    for (const std::string& line : script().LogLines()) {
      if (line.rfind("Le document ", 0) == 0 || line.rfind("Le nom de document ", 0) == 0 ||
          line.rfind("Plusieurs fichiers", 0) == 0 ||
          line.find(" on IdItem ") != std::string::npos ||
          ends(line, Ansi(" courriers importés."))) {
        lines.push_back(line);
      }
    }
    return lines;
  }
};

TEST_P(LettersRun, LettersWithTheirDocuments) {
  WriteDocument("Lettre 1.RTF", Bytes(8192, 1));  // exactly one chunk: the last read gives 0 bytes
  WriteDocument("Lettre 2.rtf", Bytes(100, 2));
  WriteDocument("Lettre 12.RTF", Bytes(3 * 8192 + 5, 3));
  // "Libelle" is another column than LIBELLE; AUTRE is no column of the stage.
  WriteExport(kLettersFile,
              {"CODE COURRIER GENERE;CODE PATIENT;DATE;LIBELLE;Libelle;NOM FICHIER;AUTRE",
               "101;7;25/12/2003 10:00:00;Lettre au Dr Martin;x;Lettre 1;z",
               "102;8;01/02/2004;Compte rendu;x;Absente;z",
               "103;;;;Titre;Lettre 2;z",  // after a letter that had them all
               "104;9;01/02/2004;Résumé;x;Lettre 12;z", ""});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto letters = Letters();
  ASSERT_EQ(letters.size(), 3u);
  const Row& first = letters.at(1);
  EXPECT_EQ(Integer(first, "PATIENTS_ID"), 7);
  EXPECT_EQ(engine::ValueToDate(first.at("DATE_CONSULTATION")), QDate(2003, 12, 25));
  EXPECT_EQ(Text(first, "DESCRIPTION"), "Lettre au Dr Martin");
  EXPECT_EQ(Text(first, "FILENAME"), "LET1.HED");
  const Row& empty = letters.at(2);
  EXPECT_TRUE(empty.at("PATIENTS_ID").IsNull());
  EXPECT_TRUE(empty.at("DATE_CONSULTATION").IsNull());
  EXPECT_TRUE(empty.at("DESCRIPTION").IsNull());
  EXPECT_EQ(Text(empty, "FILENAME"), "LET2.HED");
  const Row& third = letters.at(3);
  EXPECT_EQ(Integer(third, "PATIENTS_ID"), 9);
  // Day first in the export, in both flavours.
  EXPECT_EQ(engine::ValueToDate(third.at("DATE_CONSULTATION")), QDate(2004, 2, 1));
  EXPECT_EQ(Text(third, "DESCRIPTION"), Ansi("Résumé"));
  EXPECT_EQ(Text(third, "FILENAME"), "LET3.HED");

  EXPECT_EQ(DocumentFolderNames(), (std::vector<std::string>{"LET1.HED", "LET2.HED", "LET3.HED"}));
  EXPECT_EQ(Document("LET1.HED"), Bytes(8192, 1));
  EXPECT_EQ(Document("LET2.HED"), Bytes(100, 2));
  EXPECT_EQ(Document("LET3.HED"), Bytes(3 * 8192 + 5, 3));
  EXPECT_EQ(ReadFile(LettersFolder() + "Lettre 12.RTF"), Bytes(3 * 8192 + 5, 3));  // left in place

  EXPECT_EQ(base().Counter("LETTERS"), 3);
  EXPECT_EQ(LetterLog(),
            (std::vector<std::string>{MissingLine("Absente"), Ansi("3 courriers importés.")}));
  EXPECT_EQ(LetterStatuses(),
            (std::vector<std::string>{
                "Courrier Lettre au Dr Martin du " + DateText(QDate(2003, 12, 25)),
                "Courrier Compte rendu du " + DateText(QDate(2004, 2, 1)), "Courrier  du ",
                Ansi("Courrier Résumé du ") + DateText(QDate(2004, 2, 1))}));
}

TEST_P(LettersRun, ADateThatIsNoDate) {
  WriteDocument("Lettre 1.RTF", "un");
  WriteDocument("Lettre 2.RTF", "deux");
  WriteLetters({"1;7;31/02/2001 10:00:00;Février;Lettre 1", "2;8;01/03/2001;Mars;Lettre 2"});
  if (!IsSql()) ExpectTheCheckRefuses("COU COURRIER GENERE.txt");
  const QDate before = QDate::currentDate();
  const app::RunResult result = RunPastTheCheck();
  const QDate after = QDate::currentDate();

  if (IsSql()) {
    ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
    const auto letters = Letters();
    ASSERT_EQ(letters.size(), 2u);
    const QDate today = engine::ValueToDate(letters.at(1).at("DATE_CONSULTATION"));
    EXPECT_TRUE(today == before || today == after) << today.toString().toStdString();
    EXPECT_EQ(engine::ValueToDate(letters.at(2).at("DATE_CONSULTATION")), QDate(2001, 3, 1));
    EXPECT_EQ(Document("LET1.HED"), "un");
  } else {
    EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
    EXPECT_EQ(ErrorBoxText(), "'31/02/2001' n'est pas une date correcte");
    EXPECT_TRUE(Letters().empty());
    EXPECT_TRUE(DocumentFolderNames().empty());
    EXPECT_FALSE(LogHas(Ansi("0 courriers importés.")));
  }
}

// Rows refused by the database, and documents of an earlier run in the
// document folder: every row's file holds that row's own letter. A file of
// the folder named as a source document goes, as when the copy made under
// that name is renamed.
TEST_P(LettersRun, EachRowsFileHoldsItsOwnLetter) {
  // The Paradox table cannot hold the lowest 32-bit number (it marks an
  // empty field there); the SQL bases are made to refuse it too.
  if (GetParam() == TestBase::Flavour::Sqlite) {
    base().Direct().Execute(
        "CREATE TRIGGER refuse_patient BEFORE INSERT ON LETTERS "
        "WHEN NEW.Patients_ID = -2147483648 BEGIN SELECT RAISE(ABORT, 'patient refused'); END",
        {});
  } else if (GetParam() == TestBase::Flavour::Postgres) {
    base().Direct().Execute(
        "ALTER TABLE LETTERS ADD CONSTRAINT refuse_patient CHECK (Patients_ID > -2147483648)", {});
  }
  base().CloseDirect();
  for (int earlier = 1; earlier <= 3; ++earlier) {
    WriteFile(DocumentFolder() + "LET" + std::to_string(earlier) + ".HED", "earlier run");
  }
  WriteFile(DocumentFolder() + "Doc C.RTF", "earlier copy");
  for (const char* name : {"A", "B", "C", "D"})
    WriteDocument(std::string("Doc ") + name + ".RTF", name);
  WriteLetters({"1;7;01/02/2004;A;Doc A", "2;-2147483648;01/02/2004;B;Doc B",
                "3;8;01/02/2004;C;Doc C", "4;-2147483648;01/02/2004;D;Doc D"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto letters = Letters();
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_EQ(Text(letters.at(1), "DESCRIPTION"), "A");
  EXPECT_EQ(Text(letters.at(2), "DESCRIPTION"), "C");
  EXPECT_EQ(Text(letters.at(2), "FILENAME"), "LET2.HED");
  EXPECT_EQ(DocumentFolderNames(), (std::vector<std::string>{"LET1.HED", "LET2.HED"}));
  EXPECT_EQ(Document("LET1.HED"), "A");
  EXPECT_EQ(Document("LET2.HED"), "C");
  EXPECT_EQ(base().Counter("LETTERS"), 2);

  std::vector<std::string> refusals;
  for (const std::string& line : script().LogLines())
    if (line.find(" on IdItem ") != std::string::npos) refusals.push_back(line);
  ASSERT_EQ(refusals.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const std::string tail = " on IdItem " + std::to_string(2 * i + 2);
    ASSERT_GT(refusals[i].size(), tail.size());
    EXPECT_EQ(refusals[i].substr(refusals[i].size() - tail.size()), tail) << refusals[i];
  }
  EXPECT_TRUE(LogHas(Ansi("2 courriers importés.")));
}

// A name of the export reads no file outside the letters folder, even where
// a file of that name exists on this system.
TEST_P(LettersRun, DocumentNamesThatAreNoPlainFileNames) {
  WriteFile(ExportFolder() + "/secret.RTF", "outside");
  const std::vector<std::string> names = {"../secret", "..\\secret", "/etc/passwd", "C:secret",
                                          "sub/doc",   "sub\\doc",   ".."};
  std::vector<std::string> records;
  for (const std::string& name : names) {
    WriteDocument(name + ".RTF", "inside or outside");
    records.push_back("1;7;01/02/2004;Titre;" + name);
  }
  WriteDocument("Permise.RTF", "permise");
  records.push_back("9;7;01/02/2004;Titre;Permise");
  WriteLetters(records);
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  std::vector<std::string> expected;
  for (const std::string& name : names) {
    expected.push_back(MissingLine(name));
    expected.push_back("Le nom de document " + name +
                       " n'est pas un simple nom de fichier : il n'est pas lu.");
  }
  expected.push_back(Ansi("1 courriers importés."));
  EXPECT_EQ(LetterLog(), expected);
  EXPECT_EQ(DocumentFolderNames(), (std::vector<std::string>{"LET1.HED"}));
  EXPECT_EQ(Document("LET1.HED"), "permise");
}

// A document of the letters folder that is a link to a file elsewhere is
// copied from that file, and the log says so; a link within the folder is
// no news.
TEST_P(LettersRun, ADocumentLinkedOutsideTheLettersFolderIsTold) {
  WriteFile(ExportFolder() + "/ailleurs.rtf", "ailleurs");
  WriteDocument("Voisin.RTF", "voisin");
  ASSERT_TRUE(QFile::link(QString::fromUtf8(ExportFolder() + "/ailleurs.rtf"),
                          QString::fromUtf8(LettersFolder() + "Lien.RTF")));
  ASSERT_TRUE(QFile::link(QString::fromUtf8(LettersFolder() + "Voisin.RTF"),
                          QString::fromUtf8(LettersFolder() + "Proche.RTF")));
  WriteLetters({"1;7;01/02/2004;A;Lien", "2;7;01/02/2004;B;Proche"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  EXPECT_EQ(Document("LET1.HED"), "ailleurs");
  EXPECT_EQ(Document("LET2.HED"), "voisin");
  const std::string target = *platform::CanonicalPath(ExportFolder() + "/ailleurs.rtf");
  EXPECT_EQ(LetterLog(),
            (std::vector<std::string>{Ansi("Le document Lien.RTF du dossier des courriers est un lien vers ") + target +
                                          Ansi(" : c'est ce fichier qui a été copié dans la base."),
                                      Ansi("2 courriers importés.")}));
}

// Documents of an export written on Windows: names in Windows-1252 in the
// export, in UTF-8 on disk, in any letter case.
TEST_P(LettersRun, DocumentsOfWindowsOrigin) {
  WriteDocument("Lettre é.rtf", "accent");
  WriteDocument("lettre 5.Rtf", "cinq");
  WriteDocument("double.rtf", "un");
  WriteDocument("DOUBLE.RTF", "deux");
  WriteLetters({"1;7;01/02/2004;A;Lettre é", "2;7;01/02/2004;B;LETTRE 5", "3;7;01/02/2004;C;Double",
                "4;7;01/02/2004;D;LETTRE É"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  EXPECT_EQ(Document("LET1.HED"), "accent");
  EXPECT_EQ(Document("LET2.HED"), "cinq");
  EXPECT_EQ(Document("LET3.HED"), "accent");  // the accented capital found too
  EXPECT_EQ(DocumentFolderNames(), (std::vector<std::string>{"LET1.HED", "LET2.HED", "LET3.HED"}));
  EXPECT_EQ(Text(Letters().at(3), "DESCRIPTION"), "D");
  EXPECT_TRUE(LogHas(MissingLine("Double")));
  EXPECT_TRUE(
      LogHas(Ansi("Plusieurs fichiers répondent au document Double : DOUBLE.RTF, double.rtf ; "
                  "aucun n'est pris, renommez celui qui convient.")));
  EXPECT_TRUE(LogHas(Ansi("3 courriers importés.")));
}

// Failures of the document copy end the run with their message and leave no
// piece of a document behind; the letters before stay. The run is the real
// one, on a disk that fails in the document folder alone.
TEST_P(LettersRun, FailedDocumentCopiesEndTheRun) {
  WriteDocument("Doc A.RTF", "A");
  WriteDocument("Doc B.RTF", Bytes(30000, 4));
  WriteLetters({"1;7;01/02/2004;A;Doc A", "2;7;01/02/2004;B;Doc B", "3;7;01/02/2004;C;Doc A"});
  using Folder = const std::string&;
  const struct {
    const char* what;
    int64_t fullFrom;  // the document folder's disk is full from this write on (0: never)
    // Given the document folder, readies it and gives the letters folder.
    std::function<std::string(Folder)> prepare;
    std::function<std::string(Folder)> message;
    int64_t rows;
  } cases[] = {
      {"a disk full half-way through B", 3, [&](Folder) { return LettersFolder(); },
       [](Folder folder) {
         return Ansi("Erreur d'écriture dans le fichier ") + folder + "Doc B.RTF : le disque est plein";
       },
       1},
      {"LET2.HED a folder that cannot be replaced", 0,
       [&](Folder folder) {
         QDir().mkpath(QString::fromStdString(folder + "LET2.HED/x"));
         return LettersFolder();
       },
       [](Folder folder) {
         return "Impossible de renommer le fichier " + folder + "Doc B.RTF en " + folder +
                Ansi(
                    "LET2.HED : vérifiez que le dossier des documents de la base est accessible en "
                    "écriture et que LET2.HED peut y être remplacé.");
       },
       1},
      {"no document folder", 0,
       [&](Folder folder) {
         QDir(QString::fromStdString(folder)).removeRecursively();
         return LettersFolder();
       },
       [](Folder folder) {
         return Ansi("Impossible de créer le fichier ") + folder + "Doc A.RTF : fichier ou dossier introuvable";
       },
       0},
      {"the letters folder is the document folder", 0,
       [](Folder folder) {
         WriteFile(folder + "Doc A.RTF", "A");
         return folder;
       },
       [](Folder folder) {
         return "Le document " + folder + "Doc A.RTF" +
                Ansi(
                    " est déjà dans le dossier des documents de la base : choisissez un autre "
                    "dossier des courriers.");
       },
       0},
  };
  // Under a disk of the tests every document is copied by the stage itself;
  // on the machine's disk the documents are copied ahead and the stage
  // meets the same failures at the same letter.
  for (const auto& c : cases)
    for (const bool ahead : {false, true}) {
      if (ahead && c.fullFrom > 0) continue;
      SCOPED_TRACE(std::string(c.what) + (ahead ? ", copied ahead" : ""));
      // A base of the run's own session: the run's stages are its own.
      std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
      TestBase runBase(*session, GetParam());
      runBase.CreateStandardTables();
      runBase.CloseDirect();
      const std::string documentFolder = runBase.Folder() + "Letters/";
      const std::string lettersFolder = c.prepare(documentFolder);

      using Fault = testing_support::FaultyEnv::Fault;
      testing_support::FaultyEnv disk(c.fullFrom > 0 ? Fault::DiskFull : Fault::None, c.fullFrom);
      disk.LimitTo({documentFolder});
      std::optional<platform::ScopedEnv> scope;
      if (!ahead) scope.emplace(disk);
      testing_support::ScriptedRunView view;
      view.script().SetFolders(ExportFolder(), lettersFolder, runBase.Folder());
      view.script().Answer(stages::MessageAnswer::Yes);
      testing_support::NoPassword passwords;
      const app::RunResult result = [&] {
        app::ImportRun run(*session, view, passwords);
        run.SkipCheckBeforePurge();
        return run.Button1Click();
      }();

      EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
      EXPECT_EQ(result.message, FailureText(c.message(documentFolder)));
      // A SQL base's rows are undone; the documents copied stay.
      EXPECT_EQ(runBase.RowCount("LETTERS"), UndoneOnFailure() ? 0 : c.rows);
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(documentFolder + "Doc B.RTF")));
      EXPECT_FALSE(QFileInfo(QString::fromStdString(documentFolder + "LET2.HED")).isFile());
      EXPECT_EQ(QFileInfo(QString::fromStdString(documentFolder + "LET1.HED")).isFile(), c.rows == 1);
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(documentFolder + "LET3.HED")));
      EXPECT_EQ(ReadFile(lettersFolder + "Doc A.RTF"), "A");  // the source stays
      runBase.CloseDirect();
    }
}

// The documents copied ahead while earlier stages run: a run that ends
// before the letters, or part-way through them, leaves the document folder
// as a stage copying each document at its letter leaves it; a file of an
// earlier run is replaced only by its letter. A stage before the letters
// waits until the last copy ahead is there.
TEST_P(LettersRun, CopiesAheadLeaveWhatTheLettersThemselvesWould) {
  for (const char* name : {"A", "B", "C"}) WriteDocument(std::string("Doc ") + name + ".RTF", name);
  // Numbered 1, none, 2 and 3: LET2.HED is taken by an earlier run's file.
  WriteLetters(
      {"1;7;01/02/2004;A;Doc A", "2;7;01/02/2004;X;Absent", "3;7;01/02/2004;B;Doc B", "4;7;01/02/2004;C;Doc C"});
  enum class End { Completed, FailedBefore, StoppedAtThirdLetter };
  const struct {
    const char* what;
    End end;
    std::map<std::string, std::string> documents;
  } cases[] = {
      {"completed", End::Completed, {{"LET1.HED", "A"}, {"LET2.HED", "B"}, {"LET3.HED", "C"}}},
      {"failed before the letters", End::FailedBefore, {{"LET2.HED", "earlier run"}}},
      {"stopped at the third letter", End::StoppedAtThirdLetter, {{"LET1.HED", "A"}, {"LET2.HED", "B"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
    TestBase runBase(*session, GetParam());
    runBase.CreateStandardTables();
    runBase.CloseDirect();
    const std::string documentFolder = runBase.Folder() + "Letters/";
    WriteFile(documentFolder + "LET2.HED", "earlier run");
    testing_support::ScriptedRunView view;
    view.script().SetFolders(ExportFolder(), LettersFolder(), runBase.Folder());
    view.script().Answer(stages::MessageAnswer::Yes);

    bool sawCopies = false;
    const auto waitForCopies = [&](stages::RunContext&) {
      QDeadlineTimer deadline(20000);
      while (!(sawCopies = QFileInfo::exists(QString::fromStdString(documentFolder + "LET3.HED"))) &&
             !deadline.hasExpired())
        QThread::msleep(5);
      if (c.end == End::FailedBefore) throw platform::Error("stage failed");
      if (c.end == End::StoppedAtThirdLetter) view.script().CloseAtYield(3);
    };
    std::vector<app::Stage> stages = {
        {"Attente", "", waitForCopies},
        {"Courriers", kLettersFile, stages::ImportLetters},
    };
    testing_support::NoPassword passwords;
    const app::RunResult result = [&] {
      app::ImportRun run(*session, view, passwords, stages);
      run.SkipCheckBeforePurge();
      return run.Button1Click();
    }();

    EXPECT_TRUE(sawCopies);
    // The scripted closing raises the window's error: the run fails on it.
    const app::RunOutcome outcome = c.end == End::Completed ? app::RunOutcome::Completed : app::RunOutcome::Failed;
    EXPECT_EQ(result.outcome, outcome) << result.message;
    std::map<std::string, std::string> documents;
    for (const QString& name : QDir(QString::fromStdString(documentFolder)).entryList(QDir::Files | QDir::Hidden))
      documents[name.toStdString()] = ReadFile(documentFolder + name.toStdString()).value_or("?");
    EXPECT_EQ(documents, c.documents);
    runBase.CloseDirect();
  }
}

// Found before the purge: the run does not start, the documents stay.
TEST_P(LettersRun, ALettersFolderThatIsTheDocumentFolderIsRefusedBeforeThePurge) {
  WriteLetters({"1;7;01/02/2004;A;Doc A"});
  const std::string documentFolder = base().Folder() + "Letters/";
  WriteFile(documentFolder + "Doc A.RTF", "A");
  WriteFile(documentFolder + "LET1.HED", "earlier run");
  base().CloseDirect();
  testing_support::ScriptedRunView view;
  view.script().SetFolders(ExportFolder(), documentFolder, base().Folder());
  view.script().Answer(stages::MessageAnswer::Yes);
  testing_support::NoPassword passwords;
  const app::RunResult result = app::ImportRun(session(), view, passwords).Button1Click();
  EXPECT_EQ(result.outcome, app::RunOutcome::CheckFailed);
  EXPECT_NE(result.message.find(Ansi("le dossier des courriers est le dossier des documents de la base")),
            std::string::npos)
      << result.message;
  EXPECT_EQ(ReadFile(documentFolder + "LET1.HED"), "earlier run");
  EXPECT_EQ(ReadFile(documentFolder + "Doc A.RTF"), "A");
}

INSTANTIATE_TEST_SUITE_P(Bases, LettersRun, QN_BASE_FLAVOURS);

}  // namespace
