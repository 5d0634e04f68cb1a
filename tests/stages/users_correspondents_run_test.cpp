// The users and correspondents stages, run by the real run driver with the
// scripted view on a Paradox folder, a SQLite file and a PostgreSQL
// database; the rows are read back through a connection of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/value_conversion.h"
#include "platform/ansi_text.h"
#include "tests/support/stage_run_test.h"

namespace {

using platform::Ansi;
using Flavour = testing_support::TestBase::Flavour;

// Adds nothing to StageRunTest; the class exists so that the tests below form a suite of their
// own, instantiated over the flavours of base at the end.
class PractitionersRun : public testing_support::StageRunTest {};

// Each record gives one rule of the users stage a value to work on: a code with leading zeros,
// trailing blanks in a name, and speciality codes that do or do not lead to a text.
TEST_P(PractitionersRun, UsersFromTheExport) {
  // Columns in another order; "Nom" and "NOM " (a trailing blank) are other
  // columns than NOM and are not read.
  WriteExport("GLB MEDECIN.txt",
              {"PRENOM;Nom;CODE SPECIALITE;NOM ;ACTIF;CODE MEDECIN;NOM",
               "Jean;xx;9;yy;1;007;DUPONT  ",
               "Anne;xx;22;yy;1;3;MARTIN",
               "Luc;xx;0;yy;1;9;Léger",
               "Zoé;xx;36;yy;0;5;Bernard",
               "Paul;xx;-1;yy;0;2;Petit"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  // Rows are looked up by the number in the key column, so the code "007" is found at 7.
  const auto users = Rows("MEDECINS", "MEDECINS_ID");
  ASSERT_EQ(users.size(), 5u);
  const Row& dupont = users.at(7);
  EXPECT_EQ(engine::ValueToInteger(dupont.at("MEDECINS_COMPTABLE_ID")), 7);
  EXPECT_EQ(Text(dupont, "NOM"), "DUPONT  ");  // nothing trimmed
  EXPECT_EQ(Text(dupont, "PRENOM"), "Jean");
  EXPECT_EQ(Text(dupont, "SPECIALISATION"), "Pneumologue");
  EXPECT_EQ(Text(dupont, "SYSTEM_FLAGS"), "*US PA RE CO CM SR AN");
  // IsNull is checked beside the value, here and for ACCESSTOSV, so that a field left null cannot
  // pass for a stored false.
  EXPECT_FALSE(engine::ValueToBoolean(dupont.at("FORCER_MODELE")));
  EXPECT_FALSE(dupont.at("FORCER_MODELE").IsNull());
  EXPECT_FALSE(engine::ValueToBoolean(dupont.at("ACCESSTOSV")));
  EXPECT_FALSE(dupont.at("ACCESSTOSV").IsNull());
  // "01/02/2002" read under the run's date format: day first on a Paradox
  // base, month first on a SQL server.
  EXPECT_EQ(engine::ValueToDate(dupont.at("DATE_EUROSTART")),
            GetParam() == Flavour::Paradox ? QDate(2002, 2, 1) : QDate(2002, 1, 2));

  // Speciality 22 is expected with a closing double quote as part of the stored text. The size
  // check below proves the one-byte é: 8 letters and the quote make 9 bytes, where UTF-8 would
  // give 10.
  EXPECT_EQ(Text(users.at(3), "SPECIALISATION"), Ansi("Gériatre\""));
  EXPECT_EQ(Ansi("Gériatre\"").size(), 9u);
  EXPECT_EQ(Text(users.at(9), "NOM"), Ansi("Léger"));
  // These users carry the speciality codes 0, 36 and -1 in that order. None yields a text, and the
  // field must be null while the user is still imported.
  for (int64_t unset : {9, 5, 2}) {
    EXPECT_TRUE(users.at(unset).at("SPECIALISATION").IsNull()) << unset;
    EXPECT_EQ(engine::ValueToInteger(users.at(unset).at("MEDECINS_COMPTABLE_ID")), unset);
  }

  // The counter holds the highest code, 9, which is neither the last code read (2) nor the number
  // of users (5).
  EXPECT_EQ(base().Counter("MEDECINS"), 9);
  EXPECT_TRUE(LogHas(Ansi("5 médecins utilisateurs.")));
  EXPECT_TRUE(LogHas("0 correspondants."));
  EXPECT_EQ(script().LogLines().back(), "Fin");
  // The heading only: no line per user.
  int userStatuses = 0;
  // The comparison adds 1 for a status that names the user and 0 otherwise.
  for (const std::string& status : script().StatusHistory())
    userStatuses += status.find("DUPONT") != std::string::npos;
  EXPECT_EQ(userStatuses, 0);
}

TEST_P(PractitionersRun, UserRecordsThatEndTheRun) {
  const std::string header = "CODE MEDECIN;NOM;PRENOM;CODE SPECIALITE";
  // The counter follows each code read, also in the record that fails.
  const struct {
    std::string failing;
    // The number in a list index message is the zero-based field that is missing: "4;MARTIN" has
    // fields 0 and 1, so PRENOM fails at 2, and an empty line already fails at 0.
    std::string message;  // the error box's text, or its start
    bool exact;
    // The two good records bring it to 3. The codes 1 (lower) and "12a" (not converted) leave it
    // there, while 4 raises it before a later field of the same record fails.
    int64_t counter;
  } cases[] = {
      {"1;DOUBLON;Jean;1", Ansi("Violation de clé"), false, 3},
      {"12a;MARTIN;Anne;1", Ansi("'12a' n'est pas une valeur entière correcte"), true, 3},
      {"4;MARTIN;Anne;x", Ansi("'x' n'est pas une valeur entière correcte"), true, 4},
      {"", "Index de liste hors limites (0)", true, 3},  // an empty line
      {"4;MARTIN", "Index de liste hors limites (2)", true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    // The record after the failing one shows that the run stops rather than skips: had it gone on,
    // user 8 would be in the table and the counter at 8.
    WriteExport("GLB MEDECIN.txt", {header, "1;DUPONT;Jean;9", "3;DURAND;Marc;9", c.failing,
                                    "8;APRES;Eve;1"});
    // The check refuses this file first; only a run past it reaches the stage's own error, which
    // the rest of the loop examines.
    ExpectTheCheckRefuses("GLB MEDECIN.txt");
    const app::RunResult result = RunPastTheCheck();
    EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
    const std::string shown = ErrorBoxText();
    EXPECT_EQ(result.message, shown);
    if (c.exact) {
      EXPECT_EQ(shown, FailureText(c.message));
    } else {
      // rfind from position 0 can match only at the start, so this is a prefix test. Whatever
      // stands between the prefix and the fixed ending tested next is left open.
      EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
      EXPECT_TRUE(QByteArray::fromStdString(shown).endsWith(QByteArray::fromStdString(FailureText("")))) << shown;
    }
    // Where a failed run is undone, none of the checks on remaining rows below apply.
    if (UndoneOnFailure()) {
      ExpectUndone();
      EXPECT_EQ(script().LogLines().size(), 1u);
      continue;
    }
    // The rows posted before stay; nothing after; no count line, no "Fin".
    const auto users = Rows("MEDECINS", "MEDECINS_ID");
    EXPECT_EQ(users.size(), 2u);
    // Together with the size of 2, this proves that the remaining users are exactly 1 and 3.
    EXPECT_EQ(users.count(1) + users.count(3), 2u);
    EXPECT_TRUE(script().LogLines().empty());
    EXPECT_EQ(base().Counter("MEDECINS"), c.counter);
    // The test's own connection is closed before the next case runs an import on the same base.
    base().CloseDirect();
  }
}

TEST_P(PractitionersRun, CorrespondentsFromTheExport) {
  // Codes "2" and "02" are both listed, with different labels, so a lookup by number could not
  // satisfy both correspondents that use them.
  WriteExport("REF FONCTION.txt", {"CODE FONCTION;LIBELLE;ACTIF", "1;Cardiologue;1",
                                   "2;Kinésithérapeute;1", "02;Autre deux;1"});
  // PAYS and ADRESSE are not columns of this file's mapping: ignored.
  WriteExport("ADR CARNET ADRESSE.txt",
              {"CODE CARNET ADRESSE;NOM;PRENOM;CODE FONCTION;RUE;CODE POSTAL;VILLE;"
               "TELEPHONE PERSONNEL;TELEPHONE PROFESSIONNEL;FAX;ETAT;PAYS;ADRESSE",
               "10;  DUPONT  ;Jean ;2;\"12 rue des Lilas",
               "Bâtiment B\";75001 ; Paris;0123456789;01.23.45.67.89;+33 1 23 45 67 89;France;XX;YY",
               "4;MARTIN;Anne;0;;;;;;;;;",
               "25;DURAND;Marc;-3;;;;;;;;;",
               "7;PETIT;Eve;9;;;;;;;;;",
               "3;LEGRAND;Paul;02;;;;;;;;;",
               ""});  // a blank line ends the file
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto correspondents = Rows("MEDTRAIT", "MEDTRAIT_ID");
  // Five records from six filled lines: the quoted street of the first one runs over two lines.
  ASSERT_EQ(correspondents.size(), 5u);
  const Row& dupont = correspondents.at(10);
  // Names are trimmed at both ends here, unlike those of the users.
  EXPECT_EQ(Text(dupont, "NOM"), "DUPONT");
  EXPECT_EQ(Text(dupont, "PRENOM"), "Jean");
  EXPECT_EQ(Text(dupont, "SPECIALISATION"), Ansi("Kinésithérapeute"));
  // The line break inside the quotes is stored as a lone carriage return, and the quotes are
  // dropped.
  EXPECT_EQ(Text(dupont, "ADRESSE"), Ansi("12 rue des Lilas\rBâtiment B"));
  EXPECT_EQ(Text(dupont, "CP"), "75001");
  EXPECT_EQ(Text(dupont, "VILLE"), "Paris");
  // Separators are removed and the digits grouped again in pairs, so both spellings of the number
  // give the same text.
  EXPECT_EQ(Text(dupont, "TEL"), "01 23 45 67 89");
  EXPECT_EQ(Text(dupont, "TELBUREAU"), "01 23 45 67 89");
  // Eleven digits remain once the plus sign and blanks are gone, 33123456789; four pairs are
  // formed and the last three digits stay together.
  EXPECT_EQ(Text(dupont, "FAX"), "33 12 34 56 789");
  // The country comes from the ETAT column; "XX" from the PAYS column would show that the wrong
  // one was read.
  EXPECT_EQ(Text(dupont, "PAYS"), "France");

  EXPECT_TRUE(correspondents.at(4).at("SPECIALISATION").IsNull());   // code 0
  EXPECT_TRUE(correspondents.at(25).at("SPECIALISATION").IsNull());  // code -3
  // Code 9 is positive but absent from REF FONCTION, which gives this text instead of the null of
  // codes 0 and -3.
  EXPECT_EQ(Text(correspondents.at(7), "SPECIALISATION"), "inconnu");
  // The code as read, "02", not the number 2.
  EXPECT_EQ(Text(correspondents.at(3), "SPECIALISATION"), "Autre deux");
  EXPECT_TRUE(correspondents.at(4).at("ADRESSE").IsNull());

  EXPECT_EQ(base().Counter("MEDTRAIT"), 25);
  EXPECT_TRUE(LogHas("5 correspondants."));
  EXPECT_TRUE(LogHas(Ansi("0 médecins utilisateurs.")));  // a users file of its header only
  const auto& statuses = script().StatusHistory();
  const std::vector<std::string> expected = {
      Ansi("Importation des médecins correspondants"),
      Ansi("Correspondant n°1 DUPONT Jean importé."),
      Ansi("Correspondant n°2 MARTIN Anne importé."),
      Ansi("Correspondant n°3 DURAND Marc importé."),
      Ansi("Correspondant n°4 PETIT Eve importé."),
      Ansi("Correspondant n°5 LEGRAND Paul importé.")};
  // Other statuses may come before the heading, so the comparison starts there and covers the six
  // entries from it, in order.
  const auto first = std::find(statuses.begin(), statuses.end(), expected[0]);
  ASSERT_NE(first, statuses.end());
  // The minimum keeps the range inside the history when fewer than six statuses follow, so a short
  // history fails the comparison instead of being read past its end.
  EXPECT_EQ(std::vector<std::string>(first, first + std::min<ptrdiff_t>(6, statuses.end() - first)),
            expected);
}

TEST_P(PractitionersRun, CorrespondentRecordsThatEndTheRun) {
  WriteExport("REF FONCTION.txt", {"CODE FONCTION;LIBELLE", "1;Cardiologue"});
  const struct {
    std::string failing;
    std::string message;
    bool exact;
    // Code 12 is counted before its empty function code fails to convert; an empty function code
    // is thus an error, not a 0.
    int64_t counter;
  } cases[] = {
      {"10;DOUBLON;Jean;1", Ansi("Violation de clé"), false, 10},
      {"abc;MARTIN;Anne;1", Ansi("'abc' n'est pas une valeur entière correcte"), true, 10},
      {"12;MARTIN;Anne;", Ansi("'' n'est pas une valeur entière correcte"), true, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    // Code 4 comes after 10, so a counter that merely took the last code would show 4 instead of
    // 10.
    WriteExport("ADR CARNET ADRESSE.txt", {"CODE CARNET ADRESSE;NOM;PRENOM;CODE FONCTION",
                                           "10;DUPONT;Jean;1", "4;DURAND;Marc;0", c.failing,
                                           "30;APRES;Eve;1"});
    ExpectTheCheckRefuses("ADR CARNET ADRESSE.txt");
    const app::RunResult result = RunPastTheCheck();
    EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
    const std::string shown = ErrorBoxText();
    EXPECT_EQ(result.message, shown);
    if (c.exact) {
      EXPECT_EQ(shown, FailureText(c.message));
    } else {
      EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
      EXPECT_TRUE(QByteArray::fromStdString(shown).endsWith(QByteArray::fromStdString(FailureText("")))) << shown;
    }
    if (UndoneOnFailure()) {
      ExpectUndone();
      continue;
    }
    const auto correspondents = Rows("MEDTRAIT", "MEDTRAIT_ID");
    EXPECT_EQ(correspondents.size(), 2u);
    EXPECT_EQ(Text(correspondents.at(10), "SPECIALISATION"), "Cardiologue");
    EXPECT_EQ(base().Counter("MEDTRAIT"), c.counter);
    // Two rows remain, yet the count line must be missing because the stage did not reach its end.
    EXPECT_FALSE(LogHas("2 correspondants."));
    base().CloseDirect();
  }
}

// The macro supplies both the flavours and the function naming the cases, so each test above runs
// on Paradox, SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Bases, PractitionersRun, QN_BASE_FLAVOURS);

}  // namespace
