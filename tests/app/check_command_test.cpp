// `qnimport check` run as a user runs it: the real program on a sample
// export, clean, then with one planted fault of each kind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/destination_schema.h"
#include "engine/session.h"
#include "platform/ansi_text.h"
#include "tests/support/folder_files.h"
#include "tests/support/postgres_server.h"
#include "tests/support/program.h"
#include "tests/support/test_base.h"
#include "tests/support/test_exports.h"

namespace {

using testing_support::TestBase;

using Outcome = testing_support::ProgramOutcome;

// `engineConfig`, when given, is the engine configuration that names a SQL
// base's alias.
Outcome RunProgram(const QStringList &args, const QString &engineConfig = {}) {
  // The program inherits the whole environment of the test process, with the one variable added.
  // Without `engineConfig` nothing is removed, so a value already set in the test's own
  // environment would reach the program too.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!engineConfig.isEmpty()) environment.insert(QStringLiteral("QNIMPORT_ENGINE_CONFIG"), engineConfig);
  return testing_support::RunProgram(args, environment);
}

// The subcommand goes before `args`, so callers pass just the options. Arguments reach the program
// as a list, which is how file and folder names with spaces stay whole.
Outcome RunCheck(const QStringList &args, const QString &engineConfig = {}) {
  return RunProgram(QStringList{QStringLiteral("check")} + args, engineConfig);
}

// Opened without the text flag, so line ends come back as the bytes on disk and callers can search
// for "\r\n". A failed open is recorded with EXPECT, since ASSERT cannot be used in a function
// that returns a value; the caller then gets an empty array and goes on.
QByteArray ReadBytes(const QString &path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// Replaces the whole file. The ASSERT leaves this function alone, not the calling test, which
// carries on with the failure recorded. The bytes are flushed when `file` goes out of scope, so a
// program started after the call reads them complete.
void WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

// Gives each test its own sample export on disk, which the test then damages through the helpers
// below before running the program on it.
class CheckCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The export sits in a subfolder, which leaves the temporary folder itself free for bases and
    // engine.cfg without their becoming part of the export.
    exportFolder_ = folder_.path() + QStringLiteral("/export");
    testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
  }

  QString PathOf(const char *file) const { return exportFolder_ + '/' + QString::fromLatin1(file); }

  // A record of the file holding `values` in their columns, every other
  // column empty: as many values as the header has columns.
  QByteArray Record(const char *file, const std::map<QByteArray, QByteArray> &values) const {
    // The header is read from the file as it stands, so column order need not be known here. With
    // a header A;B;C, the values {B: 5} give ";5;". A name the header does not hold is ignored
    // without a failure, so a misspelt column plants nothing.
    const QByteArray bytes = ReadBytes(PathOf(file));
    QList<QByteArray> record;
    for (const QByteArray &column : bytes.left(bytes.indexOf("\r\n")).split(';')) {
      const auto value = values.find(column);
      record.append(value == values.end() ? QByteArray() : value->second);
    }
    return record.join(';');
  }

  // The lines become the file's first records.
  void InsertAfterHeader(const char *file, const QList<QByteArray> &lines) {
    QByteArray bytes = ReadBytes(PathOf(file));
    bytes.insert(bytes.indexOf("\r\n") + 2, lines.join("\r\n") + "\r\n");
    WriteBytes(PathOf(file), bytes);
  }

  // Deletes the folder and all that the test put in it when the fixture is destroyed.
  QTemporaryDir folder_;
  QString exportFolder_;
};

// Only errors are excluded on standard output: the sample may still draw warnings, which leave the
// exit code at 0.
TEST_F(CheckCommandTest, TheCleanSampleHasNoError) {
  const Outcome outcome = RunCheck({QStringLiteral("--export"), exportFolder_});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.out.toStdString() << outcome.err.toStdString();
  EXPECT_FALSE(outcome.out.contains(QStringLiteral("Erreur :"))) << outcome.out.toStdString();
  EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
}

TEST_F(CheckCommandTest, EveryPlantedFaultIsReportedWithItsFileRecordAndColumn) {
  // The first record has a code that is not a number; the second stops after two values and takes
  // code 7, which the sample already uses. These two lines push the sample's user 7 from record 7
  // to record 9, where the double is reported.
  InsertAfterHeader("GLB MEDECIN.txt", {"X1;DURAND;Paul;PD;1;;1", "7;DUPONT"});
  // The same patient twice: the second is the one reported, and as a warning, not an error.
  InsertAfterHeader("GLB PATIENT.txt", {Record("GLB PATIENT.txt", {{"CODE PATIENT", "999999"}}),
                                        Record("GLB PATIENT.txt", {{"CODE PATIENT", "999999"}})});
  // The form of the date is right but the day does not exist. The message quotes the date part
  // without the time.
  InsertAfterHeader(
      "CON CONSULTATION.txt",
      {Record("CON CONSULTATION.txt", {{"CODETITRE", "900001"}, {"DATE", "31/02/2001 10:00:00"}})});
  // No consultation of the export bears this CODETITRE, not even the one planted above with
  // 900001, so the record has nothing to attach to.
  InsertAfterHeader(
      "CON SOUS CONSULTATION.txt",
      {Record("CON SOUS CONSULTATION.txt", {{"CODETITRE", "987654321"}, {"DONNEES", "texte"}})});
  // The column holds a bare name; the check looks for it with the extension added, hence
  // ABSENT.RTF in the expected warning.
  InsertAfterHeader(
      "COU COURRIER GENERE.txt",
      {Record("COU COURRIER GENERE.txt", {{"CODE COURRIER GENERE", "1"}, {"NOM FICHIER", "ABSENT"}})});
  // A number followed by a letter must be refused whole, not read as 12.
  InsertAfterHeader("ORD PRESCRIPTION.txt", {Record("ORD PRESCRIPTION.txt", {{"CODE ORDONNANCE", "12a"}})});
  InsertAfterHeader(
      "LIN LIENS CONSULTATION.txt",
      {Record("LIN LIENS CONSULTATION.txt", {{"CODE ORDONNANCE", "5"}, {"CODE CONSULTATION", "x"}})});
  InsertAfterHeader("REF FONCTION.txt", {"99"});
  // The literal is cut after \xE9 because the letters "dec" are hexadecimal digits and would
  // otherwise be taken into the escape. The accent is needed: plain ASCII text has the same bytes
  // in UTF-8 and could not be told apart. Being in the first record, it sets the reported line to
  // 2.
  InsertAfterHeader("REF TYPE PROFESSION.txt",
                    {Record("REF TYPE PROFESSION.txt", {{"CODE TYPE PROFESSION", "98"},
                                                        {"LIBELLE",
                                                         "M\xE9"
                                                         "decin"}})});
  // Has to follow the insertion above. The planted \xE9 is a single ANSI byte, which this
  // conversion turns into its UTF-8 form; inserted afterwards, it would be a stray byte in a UTF-8
  // file.
  WriteBytes(PathOf("REF TYPE PROFESSION.txt"),
             platform::AnsiToQString(ReadBytes(PathOf("REF TYPE PROFESSION.txt")).toStdString()).toUtf8());
  WriteBytes(PathOf("REF TYPE SITUATION.txt"), "\xEF\xBB\xBF" + ReadBytes(PathOf("REF TYPE SITUATION.txt")));
  {
    // Each byte becomes one 16-bit unit, hence `size() * 2` bytes. The units are copied in the
    // machine's own order, which agrees with the FF FE mark on a little-endian machine. `text`
    // must stay alive until QByteArray has copied from it.
    const QString text = QString::fromLatin1(ReadBytes(PathOf("REF TYPE MODE DE VIE.txt")));
    WriteBytes(PathOf("REF TYPE MODE DE VIE.txt"),
               "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
  }
  // The test stops here if the file cannot be removed, since one expected error would then be
  // missing for the wrong reason.
  ASSERT_TRUE(QFile::remove(PathOf("REF TYPE ACTIVITE.txt")));

  // One run must report all the faults together: the check goes on past an error in one file to
  // the next.
  const Outcome outcome = RunCheck({QStringLiteral("--export"), exportFolder_});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err.toStdString();
  const QStringList lines = outcome.out.split('\n', Qt::SkipEmptyParts);
  // Each entry is a piece of a line, not the whole of it, so some stop before the end of the
  // message. The number of entries is also compared with the number of error lines, so a new
  // planted error needs its entry here.
  const char *const errors[] = {
      "Erreur : GLB MEDECIN.txt, enregistrement 1, colonne CODE MEDECIN : 'X1' "
      "n'est pas une valeur entière",
      "Erreur : GLB MEDECIN.txt, enregistrement 2, colonne PRENOM : "
      "l'enregistrement n'a que 2 valeur(s)",
      "Erreur : GLB MEDECIN.txt, enregistrement 2, colonne CODE SPECIALITE : "
      "l'enregistrement n'a que 2",
      // 7 is a user of the sample: the users stage stops on the double.
      "Erreur : GLB MEDECIN.txt, enregistrement 9, colonne CODE MEDECIN : le code 7 est déjà celui de "
      "l'enregistrement 2",
      "Erreur : CON CONSULTATION.txt, enregistrement 1, colonne DATE : "
      "'31/02/2001' n'est pas une date",
      "Erreur : ORD PRESCRIPTION.txt, enregistrement 1, colonne CODE "
      "ORDONNANCE : '12a' n'est pas",
      "Erreur : LIN LIENS CONSULTATION.txt, enregistrement 1, colonne CODE "
      "CONSULTATION : 'x' n'est pas",
      // Met by the first correspondent's lookup of its function.
      "Erreur : ADR CARNET ADRESSE.txt, enregistrement 1, colonne CODE FONCTION : Index de liste hors limites "
      "(1) : la ligne 2 de \"REF FONCTION.txt\" a moins de valeurs que de colonnes.",
      "Erreur : REF TYPE ACTIVITE.txt : Le fichier \"REF TYPE ACTIVITE.txt\" "
      "n'existe pas.",
      "Erreur : REF TYPE SITUATION.txt, ligne 1 : le fichier commence par la "
      "marque d'ordre des octets",
      "Erreur : REF TYPE PROFESSION.txt, ligne 2 : le fichier est écrit en "
      "UTF-8",
      "Erreur : REF TYPE MODE DE VIE.txt, ligne 1 : le fichier est écrit en UTF-16",
  };
  // These must be present, but warnings are not counted in total as the errors are, so the sample
  // may cause others.
  const char *const warnings[] = {
      "Avertissement : GLB PATIENT.txt, enregistrement 2, colonne CODE PATIENT "
      ": le patient n°999999 est "
      "déjà celui de l'enregistrement 1",
      "Avertissement : CON SOUS CONSULTATION.txt, enregistrement 1, colonne "
      "CODETITRE : aucune consultation",
      "Avertissement : COU COURRIER GENERE.txt, enregistrement 1, colonne NOM "
      "FICHIER : le document ABSENT.RTF "
      "n'est pas dans le dossier des courriers",
  };
  for (const char *expected : errors) {
    // Exactly one line may match, which catches a fault reported twice as well as one left out.
    EXPECT_EQ(lines.filter(QString::fromUtf8(expected)).size(), 1) << expected << "\n"
                                                                   << outcome.out.toStdString();
  }
  for (const char *expected : warnings) {
    EXPECT_EQ(lines.filter(QString::fromUtf8(expected)).size(), 1) << expected << "\n"
                                                                   << outcome.out.toStdString();
  }
  // Nothing else stops the run: the planted faults are the only errors.
  EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Erreur : "))).size(),
            static_cast<qsizetype>(std::size(errors)))
      << outcome.out.toStdString();
}

// Without its key column a stage writes rows without a key: each file's
// own, renamed in its header, is an error of the header's line.
TEST_F(CheckCommandTest, AHeaderWithoutItsKeyColumnIsAnError) {
  // The keys are pointers, so the map orders them by address and the turns come in no fixed order.
  // The turns must therefore not depend on one another; the trace tells which file failed.
  for (const auto &[file, column] :
       std::map<const char *, QByteArray>{{"GLB PATIENT.txt", "CODE PATIENT"},
                                          {"ADR CARNET ADRESSE.txt", "CODE CARNET ADRESSE"},
                                          {"CON SOUS CONSULTATION.txt", "CODETITRE"}}) {
    SCOPED_TRACE(file);
    // Writes the sample afresh so that the header renamed in the previous turn does not add its
    // error to this one.
    testing_support::WriteSampleExport(platform::QStringToAnsi(exportFolder_));
    QByteArray bytes = ReadBytes(PathOf(file));
    // The search is limited to the header, and since the header opens the file the position found
    // also holds for `bytes` as a whole. If the column is not found, the result is -1 and the test
    // ends.
    const qsizetype at = bytes.left(bytes.indexOf("\r\n")).indexOf(column);
    ASSERT_GE(at, 0);
    bytes.replace(at, column.size(), "AUTRE NOM");
    WriteBytes(PathOf(file), bytes);
    const Outcome outcome = RunCheck({QStringLiteral("--export"), exportFolder_});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.out.contains(QStringLiteral("Erreur : %1, ligne 1, colonne %2 : l'en-tête du fichier n'a pas "
                                                    "cette colonne")
                                         .arg(QString::fromLatin1(file), QString::fromLatin1(column))))
        << outcome.out.toStdString();
  }
}

TEST_F(CheckCommandTest, UsageErrorsExitTwo) {
  // Exit code 2 is for a command line that is itself wrong: no option, an option without its
  // value, a stray argument. A well-formed one naming a folder that does not exist gives 1, like
  // an export with errors.
  EXPECT_EQ(RunCheck({}).exitCode, 2);
  EXPECT_EQ(RunCheck({QStringLiteral("--export")}).exitCode, 2);
  EXPECT_EQ(RunCheck({QStringLiteral("--export"), exportFolder_, QStringLiteral("extra")}).exitCode, 2);
  EXPECT_EQ(RunCheck({QStringLiteral("--export"), exportFolder_ + QStringLiteral("/nowhere")}).exitCode, 1);
}

// The export checked against a base of each flavour, which the test makes.
class CheckWithBaseTest : public CheckCommandTest, public ::testing::WithParamInterface<TestBase::Flavour> {
 protected:
  // The base class's SetUp comes first, as it writes the export. When the server check skips the
  // test, `session_` and `base_` stay null; gtest does not run the test body after a skip in
  // SetUp.
  void SetUp() override {
    CheckCommandTest::SetUp();
    QN_SKIP_WITHOUT_SERVER(GetParam());
    session_ = engine::CreateStandardSession();
    base_ = std::make_unique<TestBase>(*session_, GetParam());
  }

  // Runs the check on the base through the program, as a separate process. The alias is written to
  // engine.cfg and handed over through the environment. A test may already have called
  // `CloseDirect`, so it is called a second time here.
  Outcome RunCheckWithBase() {
    base_->CloseDirect();
    const QString config = folder_.path() + QStringLiteral("/engine.cfg");
    WriteBytes(config, QByteArray::fromStdString(base_->EngineConfigAlias()));
    return RunCheck({QStringLiteral("--export"), exportFolder_, QStringLiteral("--base"), BaseFolder()}, config);
  }

  QString BaseFolder() const { return platform::AnsiToQString(base_->Folder()); }

  // Declared before `base_`, which is built on a reference to the session: members are destroyed
  // in reverse order, so the base goes first.
  std::unique_ptr<engine::Session> session_;
  std::unique_ptr<TestBase> base_;
};

TEST_P(CheckWithBaseTest, ANewBaseWithoutTheFieldsTheRunAddsHasNoError) {
  base_->CreateStandardTables(false);
  const Outcome outcome = RunCheckWithBase();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.out.toStdString() << outcome.err.toStdString();
  EXPECT_FALSE(outcome.out.contains(QStringLiteral("Erreur :"))) << outcome.out.toStdString();
  // The next test writes an EDITOR.INI and expects a warning about it; here the file must not be
  // mentioned at all.
  EXPECT_FALSE(outcome.out.contains(QStringLiteral("EDITOR.INI"))) << outcome.out.toStdString();
}

TEST_P(CheckWithBaseTest, WhatWouldStopARunOnTheBaseIsReportedAndTheBaseIsLeftAsItWas) {
  // Taken by value because the fields of one table are cut down before it is created. One table is
  // left out altogether and another lacks a field, so both kinds of gap are met in the same base.
  for (engine::TableSchema table : database::DestinationTables({false})) {
    if (table.name == "LETTERS") continue;
    if (table.name == "MOTCONSU") {
      std::erase_if(table.fields, [](const engine::FieldDef &field) { return field.name == "MEDECINS_ID"; });
    }
    base_->CreateTable(table);
  }
  std::vector<std::string> expected = {
      "Erreur : table LETTERS : la base n'a pas cette table",
      "Erreur : table MOTCONSU, colonne MEDECINS_ID : la table n'a pas ce champ",
      "Avertissement : EDITOR.INI : aucune table de la section DataBases",
  };
  // A Paradox base is made of files, so an index file can be planted beside its table; a SQL base
  // has no such case. Only the start of the message is given, up to the table's name.
  if (!base_->IsSql()) {
    WriteBytes(BaseFolder() + QStringLiteral("/PATIENTS.X02"), "index");
    expected.push_back("Erreur : table PATIENTS : ");
  }
  WriteBytes(BaseFolder() + QStringLiteral("/EDITOR.INI"), "[DataBases]\r\nDATA1=Examens\r\n");
  // The base must be closed before the snapshot, so that what closing writes is not taken for a
  // change made by the check. The planted files are in place by now too.
  base_->CloseDirect();
  const std::map<QString, QByteArray> before = testing_support::FilesUnder(BaseFolder());

  const Outcome outcome = RunCheckWithBase();
  EXPECT_EQ(outcome.exitCode, 1) << outcome.out.toStdString() << outcome.err.toStdString();
  const QStringList lines = outcome.out.split('\n', Qt::SkipEmptyParts);
  for (const std::string &line : expected) {
    EXPECT_EQ(lines.filter(QString::fromStdString(line)).size(), 1) << line << "\n" << outcome.out.toStdString();
  }
  // LETTERS and MOTCONSU for a SQL base, with PATIENTS as the third for Paradox. The pattern takes
  // errors about tables alone, so the EDITOR.INI warning is not counted.
  EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Erreur : table"))).size(),
            static_cast<qsizetype>(base_->IsSql() ? 2 : 3))
      << outcome.out.toStdString();
  if (!base_->IsSql()) {
    EXPECT_EQ(lines.filter(QStringLiteral("index secondaires")).size(), 1) << outcome.out.toStdString();
  }
  const std::map<QString, QByteArray> after = testing_support::FilesUnder(BaseFolder());
  // The loop finds files removed or altered; the comparison of sizes after it finds files added.
  // For a base kept on a server, this covers the files in the folder and not the server's data.
  for (const auto &[name, bytes] : before) {
    EXPECT_TRUE(after.count(name) == 1 && after.at(name) == bytes) << name.toStdString() << " changed";
  }
  EXPECT_EQ(after.size(), before.size());
}

// A folder holding Paradox tables whose GRAVOTIK.VER names a SQL base: the
// run connects to the SQL base, and so does the check, which finds the
// table that base lacks and not the folder's complete Paradox tables.
TEST_F(CheckCommandTest, TheBaseCheckedIsTheOneTheRunConnectsTo) {
  std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
  TestBase sqlite(*session, TestBase::Flavour::Sqlite);
  // LETTERS is missing from the SQL base alone. It is what tells the two bases apart: a check that
  // read the Paradox tables would find LETTERS and not report it.
  for (const engine::TableSchema &table : database::DestinationTables({false})) {
    if (table.name != "LETTERS") sqlite.CreateTable(table);
  }
  sqlite.CloseDirect();
  const QString paradox = folder_.path() + QStringLiteral("/paradox");
  ASSERT_EQ(RunProgram({QStringLiteral("init-base"), paradox}).exitCode, 0);
  const QString base = platform::AnsiToQString(sqlite.Folder());
  // Just the table files are copied, so the GRAVOTIK.VER of the SQLite folder is left as it is.
  // QFile::copy does not overwrite, so a name already present would fail the assertion.
  for (const QString &name :
       QDir(paradox).entryList({QStringLiteral("*.DB"), QStringLiteral("*.PX"), QStringLiteral("*.MB")}, QDir::Files)) {
    ASSERT_TRUE(QFile::copy(paradox + '/' + name, base + '/' + name)) << name.toStdString();
  }
  const QString config = folder_.path() + QStringLiteral("/engine.cfg");
  WriteBytes(config, QByteArray::fromStdString(sqlite.EngineConfigAlias()));
  const Outcome outcome = RunCheck({QStringLiteral("--export"), exportFolder_, QStringLiteral("--base"), base}, config);
  EXPECT_EQ(outcome.exitCode, 1) << outcome.out.toStdString() << outcome.err.toStdString();
  EXPECT_TRUE(outcome.out.contains(QStringLiteral("Erreur : table LETTERS : la base n'a pas cette table")))
      << outcome.out.toStdString();
}

// A value of 33 MB (a patient's notes that never end) is an error of the
// check, which the run's own check before its purge shares.
TEST_F(CheckCommandTest, AValueBeyondTheBoundIsAnError) {
  // 33 << 20 is 34,603,008 bytes, one Mo above the bound of 32 Mo (33,554,432 bytes) with a Mo
  // counted as 1,048,576 bytes. The message gives both figures.
  InsertAfterHeader("GLB PATIENT.txt",
                    {Record("GLB PATIENT.txt", {{"CODE PATIENT", "999998"}, {"NOM", QByteArray(33 << 20, 'x')}})});
  const Outcome outcome = RunCheck({QStringLiteral("--export"), exportFolder_});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.out.contains(
      QString::fromUtf8("GLB PATIENT.txt, enregistrement 1, colonne NOM : la valeur fait 33 Mo, plus que les 32 Mo")))
      << outcome.out.left(2000).toStdString();
}

TEST_F(CheckCommandTest, AFolderWithoutABaseIsAnError) {
  // The folder given exists and holds the export in a subfolder, but nothing that defines a base,
  // so it is the missing definition that is reported and not a missing folder.
  const Outcome outcome =
      RunCheck({QStringLiteral("--export"), exportFolder_, QStringLiteral("--base"), folder_.path()});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.out.contains(QStringLiteral("aucune base de données n'est définie"))) << outcome.out.toStdString();
}

// Characters that a base in code page 437 lacks, planted in a patient's
// name: the check tells of them for such a base, assumed or given, and of
// no other.
TEST_F(CheckCommandTest, CharactersABaseInCodePage437LacksAreWarnedOfWithExamples) {
  // In code page 1252 these bytes are œ, the curly quotation marks and the euro sign, none of
  // which code page 437 has. They are planted in the first record so that they supply the first
  // examples of the warning.
  InsertAfterHeader("GLB PATIENT.txt", {Record("GLB PATIENT.txt", {{"CODE PATIENT", "999998"},
                                                                   {"NOM", "C\x9C" "ur"},
                                                                   {"PRENOM", "\x93" "Jean\x94" " 10 \x80"}})});
  const QString base437 = folder_.path() + QStringLiteral("/base437");
  const QString base1252 = folder_.path() + QStringLiteral("/base1252");
  // Without an option the new base is in code page 437, and with `--ansi` in 1252; the cases below
  // rest on this difference.
  ASSERT_EQ(RunProgram({QStringLiteral("init-base"), base437}).exitCode, 0);
  ASSERT_EQ(RunProgram({QStringLiteral("init-base"), base1252, QStringLiteral("--ansi")}).exitCode, 0);
  std::unique_ptr<engine::Session> session = engine::CreateStandardSession();
  TestBase sqlite(*session, TestBase::Flavour::Sqlite);
  sqlite.CreateStandardTables();
  sqlite.CloseDirect();
  const QString config = folder_.path() + QStringLiteral("/engine.cfg");
  WriteBytes(config, QByteArray::fromStdString(sqlite.EngineConfigAlias()));

  // The sample's own names hold a few such characters (Ô) after the planted ones.
  const QRegularExpression warning(QString::fromUtf8(
      "^Avertissement : GLB PATIENT.txt : [0-9]+ valeur\\(s\\) ont [0-9]+ caractère\\(s\\) qu'une base Paradox "
      "en page de code 437 n'a pas : ils y seront remplacés par leur forme la plus proche, par exemple "));
  // An example shows the word concerned, not the whole value: the first name goes on after the
  // closing quotation mark, but the example stops there. The replacement may be longer than the
  // original, as œ becomes oe.
  const QString examples = QString::fromUtf8("par exemple « Cœur » -> « Coeur », « “Jean” » -> « \"Jean\" »");
  const QString assumed = QStringLiteral("Sans --base, la vérification suppose une base Paradox en page de code 437");
  // `base` holds the arguments added to the command line. When it is empty, the warning must also
  // say that a base was assumed.
  struct Case {
    const char *name;
    QStringList base;
    bool warned;
  };
  const Case cases[] = {
      {"no base", {}, true},
      {"Paradox, 437", {QStringLiteral("--base"), base437}, true},
      {"Paradox, 1252", {QStringLiteral("--base"), base1252}, false},
      {"SQLite", {QStringLiteral("--base"), platform::AnsiToQString(sqlite.Folder())}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunCheck(QStringList{QStringLiteral("--export"), exportFolder_} + c.base, config);
    // The exit code is 0 in the warned cases as well: replaced characters do not make the check
    // fail.
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out.toStdString() << outcome.err.toStdString();
    // The space and colon right after the file name select lines about the file as a whole. Lines
    // about one record have a comma there and are left out.
    const QStringList lines = outcome.out.split('\n', Qt::SkipEmptyParts).filter(QStringLiteral("GLB PATIENT.txt :"));
    // An ASSERT, since `lines[0]` is read below and must exist in the warned cases.
    ASSERT_EQ(lines.size(), c.warned ? 1 : 0) << outcome.out.toStdString();
    if (!c.warned) continue;
    EXPECT_TRUE(warning.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(examples)) << lines[0].toStdString();
    // Compares two booleans, so the note about the assumed base must appear without `--base` and
    // must be absent with it.
    EXPECT_EQ(lines[0].contains(assumed), c.base.isEmpty()) << lines[0].toStdString();
  }
}

// Without this the TEST_P tests above would have no flavour to run with; each of them runs once
// for each value in the list.
INSTANTIATE_TEST_SUITE_P(Flavours, CheckWithBaseTest, QN_BASE_FLAVOURS);

}  // namespace
