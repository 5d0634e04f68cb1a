// The consultations and their details, run by the real run driver on a
// Paradox folder, a SQLite file and a PostgreSQL database: the MOTCONSU rows
// with their merges, the consultation map as the details see it, refused
// rows, the errors that end the run, and the debug mode's boxes.
#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/value_conversion.h"
#include "platform/ansi_text.h"
#include "tests/support/stage_run_test.h"

namespace {

using platform::Ansi;
using stages::MessageAnswer;
using stages::MessageKind;
using testing_support::StageRunTest;

constexpr char kConsultations[] = "CON CONSULTATION.txt";
constexpr char kDetails[] = "CON SOUS CONSULTATION.txt";
constexpr char kConsultationsHeader[] = "CODE PATIENT;CODETITRE;CODE MEDECIN;DONNEES;DATE";
constexpr char kDetailsHeader[] = "CODETITRE;DONNEES;REMARQUE";

class ConsultationsRun : public StageRunTest {
 protected:
  std::map<int64_t, Row> MotConsu() { return Rows("MOTCONSU", "MOTCONSU_ID"); }

  static QDate DateOf(const Row& row) {
    return engine::ValueToDate(row.at("DATE_CONSULTATION"));
  }

  void ExpectRow(const Row& row, int64_t patient, const QDate& date, int64_t owner,
                 const std::string& motif) {
    EXPECT_EQ(Integer(row, "PATIENTS_ID"), patient);
    EXPECT_EQ(DateOf(row), date);
    EXPECT_EQ(Integer(row, "MEDECINS_ID"), owner);
    EXPECT_EQ(Text(row, "MOTIF_DE_CONSULTATION"), Ansi(motif));
  }

  // AUTRES after the details `pieces`, appended one by one to an empty
  // memo. On a SQL base each piece is a line ended by CR LF, the stored text
  // having its line breaks made CR LF when it is loaded again; on Paradox
  // the pieces are joined by a CR.
  std::string Autres(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) {
      if (IsSql()) {
        text = WithCrLfBreaks(text) + piece + "\r\n";
      } else {
        text = text.empty() ? piece : text + "\r" + piece;
      }
    }
    return Ansi(text);
  }

  static std::string WithCrLfBreaks(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        out += "\r\n";
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  }

  // The date text as the run's short date format shows it: dd/mm/yyyy is
  // the system's (kept by a Paradox run), mm/dd/yyyy a SQL run's.
  std::string RunDate(const std::string& dayMonthYear) const {
    if (!IsSql()) return dayMonthYear;
    return dayMonthYear.substr(3, 3) + dayMonthYear.substr(0, 3) + dayMonthYear.substr(6);
  }

  static std::string Missing(const std::string& code) {
    return Ansi("La consultation n°" + code +
                " n'existe pas. Ses données inscrites dans CON SOUS CONSULTATION.txt ne sont pas "
                "importées.");
  }

  // The owner code the base refuses for a row: a Paradox long integer
  // cannot hold -2147483648 (that pattern stands for the null); a SQL
  // server's integer column refuses a text that is no number.
  std::string RefusedOwner() const { return IsSql() ? "abc" : "-2147483648"; }

  // SQLite stores any text in an integer column: a trigger makes MEDECINS_ID
  // refuse what is no whole number, as the other servers do.
  void MakeSqliteRefuseOwnersThatAreNoNumber() {
    if (GetParam() != testing_support::TestBase::Flavour::Sqlite) return;
    for (const char* event : {"INSERT", "UPDATE OF MEDECINS_ID"}) {
      base().Direct().Execute(
          std::string("CREATE TRIGGER \"owner is a number on ") + event + "\" BEFORE " + event +
              " ON MOTCONSU WHEN NEW.MEDECINS_ID IS NOT NULL AND "
              "CAST(CAST(NEW.MEDECINS_ID AS INTEGER) AS TEXT) <> CAST(NEW.MEDECINS_ID AS TEXT) "
              "BEGIN SELECT RAISE(ABORT, 'MEDECINS_ID attend un nombre entier'); END",
          {});
    }
    base().CloseDirect();
  }

  // The lines the run logged for a consultation code: refusals end with
  // " on IdItem " and the code.
  std::vector<std::string> RefusalsOf(const std::string& code) {
    std::vector<std::string> lines;
    const std::string ending = " on IdItem " + code;
    for (const std::string& line : script().LogLines()) {
      if (line.size() > ending.size() &&
          line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
        lines.push_back(line);
      }
    }
    return lines;
  }

  // The `count` log lines that follow the line `after`.
  std::vector<std::string> LogLinesAfter(const std::string& after, size_t count) {
    std::vector<std::string> lines = LogAfter(after);
    if (lines.size() > count) lines.resize(count);
    return lines;
  }

  // The SQL base refuses an AUTRES holding "Refus": a check on PostgreSQL,
  // a trigger on SQLite.
  void MakeSqlRefuseAutresWithRefus() {
    if (GetParam() == testing_support::TestBase::Flavour::Postgres) {
      base().Direct().Execute(
          "ALTER TABLE MOTCONSU ADD CONSTRAINT AUTRES_SANS_REFUS CHECK (AUTRES NOT LIKE '%Refus%')",
          {});
    } else {
      base().Direct().Execute(
          "CREATE TRIGGER AUTRES_SANS_REFUS BEFORE UPDATE OF AUTRES ON MOTCONSU "
          "WHEN NEW.AUTRES LIKE '%Refus%' "
          "BEGIN SELECT RAISE(ABORT, 'AUTRES ne peut contenir Refus'); END",
          {});
    }
    base().CloseDirect();
  }

  // The status lines of the details stage, in order.
  std::vector<std::string> DetailStatuses() {
    std::vector<std::string> statuses;
    for (const std::string& status : script().StatusHistory()) {
      if (status.find(Ansi(" : consultation n°")) != std::string::npos) statuses.push_back(status);
    }
    return statuses;
  }

  bool StatusShown(const std::string& status) {
    const auto& history = script().StatusHistory();
    return std::find(history.begin(), history.end(), Ansi(status)) != history.end();
  }
};

TEST_P(ConsultationsRun, ASameDayConsultationMergesIntoThePatientsRow) {
  WriteExport(kConsultations, {kConsultationsHeader,
                               "12;7;1;Toux;05/03/2001 09:00:00",
                               "12;9;2;Contrôle;05/03/2001 16:30:00",
                               "13;20;1;Suivi;25/12/2003",
                               "13;21;3;;25/12/2003 10:00:00",  // merged, no text
                               "14;11;1;Rien;",                 // no date
                               "14;30;4;;06/04/2001 08:00:00",  // new, no text
                               "12;31;2;Autre jour;06/03/2001"});
  // Both codes of the merged row lead their details to it.
  WriteExport(kDetails, {kDetailsHeader, "7;B;x", "9;C;x", "11;D;x"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = MotConsu();
  ASSERT_EQ(rows.size(), 4u);
  ExpectRow(rows.at(1), 12, QDate(2001, 3, 5), 2, "Toux\rContrôle");
  ExpectRow(rows.at(2), 13, QDate(2003, 12, 25), 3, "Suivi");
  ExpectRow(rows.at(3), 14, QDate(2001, 4, 6), 4, "");
  ExpectRow(rows.at(4), 12, QDate(2001, 3, 6), 2, "Autre jour");
  EXPECT_EQ(Text(rows.at(1), "AUTRES"), Autres({"B", "C"}));
  EXPECT_EQ(Text(rows.at(2), "AUTRES"), "");
  EXPECT_EQ(base().Counter("MOTCONSU"), 4);

  const std::string noDate =
      Ansi("La consultation n°11 n'a pas de date : elle n'est pas importée.");
  EXPECT_EQ(LogLinesAfter(noDate, 3),
            (std::vector<std::string>{"4 consultations", Missing("11"),
                                      Ansi("2 consultations complétées")}));
  EXPECT_TRUE(StatusShown("Consultation du 05/03/2001 pour le patient n° 12"));
  EXPECT_TRUE(StatusShown("Consultation du 25/12/2003 pour le patient n° 13"));
  EXPECT_TRUE(StatusShown("2 : consultation n°9 complétée"));
}

TEST_P(ConsultationsRun, DetailsAppendToTheirConsultationInTheOrderOfTheFile) {
  WriteExport(kConsultations, {kConsultationsHeader, "12;7;1;Toux;05/03/2001",
                               "13;8;1;Suivi;06/03/2001", "14;c9;1;;07/03/2001"});
  // Lower-case column names are found; codes are compared without regard
  // to case; a value broken across lines comes with a CR; empty codes or
  // texts are skipped without a word.
  WriteExport(kDetails, {"codetitre;donnees;remarque",
                         "7;B;x",
                         "8;\"L1",
                         "L2\";x",
                         "7;C;x",
                         "99;Perdu;x",
                         ";Sans code;x",
                         "C9;;x",
                         "8;D;x",
                         "C9;E;"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = MotConsu();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Text(rows.at(3), "AUTRES"), Autres({"E"}));
  if (IsSql()) {
    EXPECT_EQ(Text(rows.at(1), "AUTRES"), "B\r\nC\r\n");
    EXPECT_EQ(Text(rows.at(2), "AUTRES"), "L1\r\nL2\r\nD\r\n");
  } else {
    EXPECT_EQ(Text(rows.at(1), "AUTRES"), "B\rC");
    EXPECT_EQ(Text(rows.at(2), "AUTRES"), "L1\rL2\rD");
  }
  // Motifs are left as the consultations stage wrote them.
  EXPECT_EQ(Text(rows.at(1), "MOTIF_DE_CONSULTATION"), "Toux");

  EXPECT_EQ(LogLinesAfter("3 consultations", 2),
            (std::vector<std::string>{Missing("99"), Ansi("5 consultations complétées")}));
  // One status per detail written; none for those skipped or missing.
  EXPECT_EQ(DetailStatuses(), (std::vector<std::string>{
                                  Ansi("1 : consultation n°7 complétée"),
                                  Ansi("2 : consultation n°8 complétée"),
                                  Ansi("3 : consultation n°7 complétée"),
                                  Ansi("4 : consultation n°8 complétée"),
                                  Ansi("5 : consultation n°C9 complétée")}));
}

TEST_P(ConsultationsRun, ARefusedDetailIsLoggedAndLeavesTheStoredTextAsItWas) {
  // A Paradox memo edit of a row the run wrote is never refused per row.
  if (!IsSql()) GTEST_SKIP() << "no refusal of AUTRES to be had from a Paradox table";
  MakeSqlRefuseAutresWithRefus();
  WriteExport(kConsultations, {kConsultationsHeader, "12;7;1;Toux;05/03/2001",
                               "13;8;1;Suivi;06/03/2001"});
  WriteExport(kDetails, {kDetailsHeader, "7;B;x", "7;Refusé;x", "8;C;x", "7;D;x"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = MotConsu();
  EXPECT_EQ(Text(rows.at(1), "AUTRES"), "B\r\nD\r\n");
  EXPECT_EQ(Text(rows.at(2), "AUTRES"), "C\r\n");
  const std::vector<std::string> refusals = RefusalsOf("7");
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(LogLinesAfter(refusals[0], 1),
            (std::vector<std::string>{Ansi("3 consultations complétées")}));
  // The refused detail's status repeats the number of the one before.
  EXPECT_EQ(DetailStatuses(), (std::vector<std::string>{
                                  Ansi("1 : consultation n°7 complétée"),
                                  Ansi("1 : consultation n°7 complétée"),
                                  Ansi("2 : consultation n°8 complétée"),
                                  Ansi("3 : consultation n°7 complétée")}));
}

TEST_P(ConsultationsRun, WithDateBeforePatientTheDuplicateTestLooksForPatientZero) {
  // Lower-case names in another order: DATE is met before CODE PATIENT, so
  // every record is tested as patient 0's, and written as its own patient's.
  WriteExport(kConsultations, {"date;codetitre;code patient;code medecin;donnees",
                               "05/03/2001 08:00:00;1;;1;Zéro",
                               "05/03/2001 09:00:00;7;12;2;Toux",
                               "06/04/2001;8;12;3;Suivi",
                               "06/04/2001 17:00:00;9;12;4;Encore"});
  WriteExport(kDetails, {kDetailsHeader, "7;B;x", "9;C;x"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = MotConsu();
  ASSERT_EQ(rows.size(), 3u);
  // Patient 12's 05/03 consultation merged into patient 0's row of that day.
  ExpectRow(rows.at(1), 0, QDate(2001, 3, 5), 2, "Zéro\rToux");
  EXPECT_EQ(Text(rows.at(1), "AUTRES"), Autres({"B"}));
  // Patient 12's two 06/04 consultations found no row of patient 0: two rows.
  ExpectRow(rows.at(2), 12, QDate(2001, 4, 6), 3, "Suivi");
  ExpectRow(rows.at(3), 12, QDate(2001, 4, 6), 4, "Encore");
  EXPECT_EQ(Text(rows.at(3), "AUTRES"), Autres({"C"}));
  EXPECT_TRUE(LogHas("3 consultations"));
  EXPECT_TRUE(StatusShown("Consultation du 06/04/2001 pour le patient n° 12"));
}

TEST_P(ConsultationsRun, ARefusedRowIsLoggedAndItsNumberTakenByTheNextOne) {
  MakeSqliteRefuseOwnersThatAreNoNumber();
  const std::string refused = RefusedOwner();
  WriteExport(kConsultations, {kConsultationsHeader,
                               "12;7;1;Toux;05/03/2001 09:00:00",
                               "12;8;" + refused + ";Refusé;06/03/2001",
                               "12;9;2;Suivi;07/03/2001",
                               "12;10;" + refused + ";Ajout;05/03/2001 18:00:00"});
  WriteExport(kDetails, {kDetailsHeader, "8;X;x", "10;Y;x", "9;Z;x"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = MotConsu();
  ASSERT_EQ(rows.size(), 2u);
  // The refused merge left row 1 as it was, yet its code reaches the row.
  ExpectRow(rows.at(1), 12, QDate(2001, 3, 5), 1, "Toux");
  EXPECT_EQ(Text(rows.at(1), "AUTRES"), Autres({"Y"}));
  ExpectRow(rows.at(2), 12, QDate(2001, 3, 7), 2, "Suivi");
  EXPECT_EQ(Text(rows.at(2), "AUTRES"), Autres({"Z"}));
  EXPECT_EQ(base().Counter("MOTCONSU"), 2);

  const std::vector<std::string> newRowRefusals = RefusalsOf("8");
  const std::vector<std::string> mergeRefusals = RefusalsOf("10");
  ASSERT_EQ(newRowRefusals.size(), 1u);
  ASSERT_EQ(mergeRefusals.size(), 1u);
  if (!IsSql()) {
    EXPECT_EQ(newRowRefusals[0],
              Ansi("La valeur -2147483648 dépasse la capacité du champ MEDECINS_ID. on IdItem 8"));
  }
  EXPECT_EQ(LogLinesAfter(mergeRefusals[0], 3),
            (std::vector<std::string>{"2 consultations", Missing("8"),
                                      Ansi("2 consultations complétées")}));
  // The status line is shown for the refused records too.
  EXPECT_TRUE(StatusShown("Consultation du 06/03/2001 pour le patient n° 12"));
}

TEST_P(ConsultationsRun, ACodeExportedTwiceIsFoundAtItsFirstEntry) {
  WriteExport(kConsultations, {kConsultationsHeader,
                               "12;7;1;Toux;05/03/2001",
                               "13;7;1;Autre;06/03/2001",
                               "13;7;5;Encore;06/03/2001 18:00:00"});
  WriteExport(kDetails, {kDetailsHeader, "7;B;x"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = MotConsu();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows.at(1), "AUTRES"), Autres({"B"}));
  EXPECT_EQ(Text(rows.at(2), "AUTRES"), "");
  if (IsSql()) {
    // The merge reads patient 13's row but updates the row that the code's
    // first entry names.
    ExpectRow(rows.at(1), 12, QDate(2001, 3, 5), 5, "Autre\rEncore");
    ExpectRow(rows.at(2), 13, QDate(2001, 3, 6), 1, "Autre");
  } else {
    ExpectRow(rows.at(1), 12, QDate(2001, 3, 5), 1, "Toux");
    ExpectRow(rows.at(2), 13, QDate(2001, 3, 6), 5, "Autre\rEncore");
  }
  EXPECT_TRUE(LogHas("2 consultations"));
}

TEST_P(ConsultationsRun, AValueThatDoesNotConvertEndsTheRunAndIsUndoneOnASqlBase) {
  struct Case {
    std::string record;
    std::string error;
  };
  std::vector<Case> cases = {
      {"1x;8;1;Suivi;06/03/2001", "'1x' n'est pas une valeur entière correcte"},
      // On a SQL base the date is first swapped, to no date at all.
      {"13;8;1;Suivi;32/13/2001",
       IsSql() ? "'' n'est pas une date correcte" : "'32/13/2001' n'est pas une date correcte"},
  };
  if (!IsSql()) {
    // A Paradox row takes its owner as a number: none, or no number, for a
    // new row, and no number for a merged one, end the run too. (A SQL
    // server is given the owner as text and may refuse the row.)
    cases.push_back({"13;8;;Suivi;06/03/2001", "'' n'est pas une valeur entière correcte"});
    cases.push_back(
        {"12;8;x;Suivi;05/03/2001 18:00:00", "'x' n'est pas une valeur entière correcte"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    WriteExport(kConsultations, {kConsultationsHeader, "12;7;1;Toux;05/03/2001", c.record,
                                 "14;9;1;Jamais;07/03/2001"});
    ExpectTheCheckRefuses(kConsultations);
    const app::RunResult result = RunPastTheCheck();
    ASSERT_EQ(result.outcome, app::RunOutcome::Failed);
    EXPECT_EQ(ErrorBoxText(), FailureText(Ansi(c.error)));
    EXPECT_FALSE(LogHas("1 consultations"));
    EXPECT_FALSE(LogHas("Fin"));
    if (UndoneOnFailure()) {
      ExpectUndone();
      continue;
    }
    const auto rows = MotConsu();
    ASSERT_EQ(rows.size(), 1u);
    ExpectRow(rows.at(1), 12, QDate(2001, 3, 5), 1, "Toux");
  }
}

TEST_P(ConsultationsRun, DebugModeShowsEachDateUntilTheUserLeavesIt) {
  WriteExport(kConsultations, {kConsultationsHeader,
                               "12;7;1;Toux;5/3/2001 09:00:00",
                               "14;11;1;Rien;",  // no date: no box
                               "12;9;2;Contrôle;25/12/2003 16:30:00",
                               "13;8;1;Suivi;06/04/2001"});
  // No to the first question, Yes to the second: the third record passes.
  const app::RunResult result = Run({MessageAnswer::No, MessageAnswer::Yes}, true);
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  std::vector<std::string> shown;
  for (const auto& message : script().Messages()) {
    if (message.kind == MessageKind::Plain) {
      EXPECT_EQ(message.buttons, stages::ButtonOk);
      shown.push_back(message.text);
    } else if (message.kind == MessageKind::Confirmation) {
      EXPECT_EQ(message.buttons, stages::ButtonYes | stages::ButtonNo);
      shown.push_back(message.text + (message.answer == MessageAnswer::Yes ? " Oui" : " Non"));
    }
  }
  const std::string question = "Souhaitez-vous quitter le mode debug ?";
  EXPECT_EQ(shown,
            (std::vector<std::string>{
                "Conversion de la date : 5/3/2001",
                "La conversion de la date : 5/3/2001 donne : " + RunDate("05/03/2001"),
                question + " Non",
                "Conversion de la date : 25/12/2003",
                "La conversion de la date : 25/12/2003 donne : " + RunDate("25/12/2003"),
                question + " Oui"}));
  EXPECT_FALSE(script().DebugChecked());
  // The mode changes nothing in what is written.
  EXPECT_EQ(MotConsu().size(), 3u);
}

// An empty owner code empties MEDECINS_ID on every SQL server, a new row's
// and a merged one's alike (SQL Server would read the empty text as 0,
// PostgreSQL refuse it). A Paradox row's ends the run (above).
TEST_P(ConsultationsRun, AnEmptyOwnerCodeLeavesTheOwnerEmptyOnEverySqlServer) {
  if (!IsSql()) GTEST_SKIP() << "a Paradox row takes the owner as a number";
  WriteExport(kConsultations, {kConsultationsHeader, "12;7;1;Toux;05/03/2001", "12;8;;Suivi;06/03/2001",
                               "12;9;;Ajout;05/03/2001 18:00:00"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
  const auto rows = MotConsu();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows.at(1).at("MEDECINS_ID").IsNull());
  EXPECT_TRUE(rows.at(2).at("MEDECINS_ID").IsNull());
}

INSTANTIATE_TEST_SUITE_P(Bases, ConsultationsRun, QN_BASE_FLAVOURS);

}  // namespace
