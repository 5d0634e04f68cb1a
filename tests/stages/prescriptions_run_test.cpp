// The prescriptions stage, run by the real run driver on a Paradox folder, a
// SQLite file and a PostgreSQL database, after the consultations it files
// its items under.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/field_def.h"
#include "engine/value_conversion.h"
#include "platform/ansi_text.h"
#include "tests/support/stage_run_test.h"

namespace {

using platform::Ansi;
using testing_support::StageRunTest;

// Checks where the items of a prescriptions export end up and what the run says about them. SetUp
// writes the patients, consultations and links; a test adds the items, may replace the links or
// EDITOR.INI, and then calls Run(), so the files must be in place before that call. An item's CODE
// ORDONNANCE leads through the links file to a patient and a consultation, and from there to the
// row of that patient and day, which is created or appended to. The tests then read back the rows,
// the record counter, the log and the status history.
constexpr char kPrescriptions[] = "ORD PRESCRIPTION.txt";
constexpr char kLinks[] = "LIN LIENS CONSULTATION.txt";
constexpr char kItemsHeader[] = "CODE ORDONNANCE;NOM;POSO;REMARQUE";
constexpr char kLinksHeader[] = "CODE PATIENT;CODE CONSULTATION;CODE ORDONNANCE";

// Parameterized by base, so expectations that differ between bases have to branch on IsSql().
class PrescriptionsRun : public StageRunTest {
 protected:
  // Patients 12 and 13 and their consultations: 7 and 9 of patient 12 on
  // 05/03/2001 merge into MOTCONSU 1; 8 is MOTCONSU 2 (06/04/2001); 0011 and
  // 10 of patient 13 are MOTCONSU 3 (07/05/2001) and 4 (06/03/2001).
  void SetUp() override {
    StageRunTest::SetUp();
    // GoogleTest goes on with this method after the base class's SetUp skips or fails; without
    // this return the exports would be written for a base that was not set up.
    if (IsSkipped() || HasFatalFailure()) return;
    WriteExport("GLB PATIENT.txt", {"CODE PATIENT;NOM;PRENOM", "12;MARTIN;Anne", "13;DURAND;Luc"});
    WriteExport("CON CONSULTATION.txt", {"CODE PATIENT;CODETITRE;CODE MEDECIN;DONNEES;DATE",
                                         "12;7;1;Toux;05/03/2001 09:00:00",
                                         "12;9;1;Contrôle;05/03/2001 16:30:00",
                                         "12;8;1;Suivi;06/04/2001 10:00:00",
                                         "13;0011;1;;07/05/2001 08:00:00",
                                         "13;10;1;;06/03/2001 11:00:00"});
    // 41 goes with consultation 9, so it meets 40 in the merged consultation; 60 and 70 are the
    // links that lead nowhere.
    WriteExport(kLinks, {kLinksHeader, "12;7;40", "12;9;41", "12;8;50", "13;11;60", "12;99;70",
                         "13;10;80"});
  }

  // Keyed by identifier. The key field's name is built from the table's, as in DATA3_ID or
  // ORDOS_ID, so a table passed here must follow that pattern.
  std::map<int64_t, Row> PrescriptionRows(const std::string& table = "DATA3") {
    return Rows(table, table + "_ID");
  }

  // AUTRES of a row made by one item with remark R and appended to with the
  // remarks that follow: lines joined on a SQL base, each line ended on a
  // Paradox base.
  std::string Remarks(const std::vector<std::string>& remarks) {
    std::string text;
    for (size_t i = 0; i < remarks.size(); ++i) {
      text += remarks[i];
      // R1 and R2 give "R1\r\nR2" on a SQL base and "R1\r\nR2\r\n" on a Paradox base; a single
      // remark has a line end on Paradox only.
      if (!IsSql() || i + 1 < remarks.size()) text += "\r\n";
    }
    return text;
  }

  void ExpectRow(const Row& row, int64_t patient, const QDate& date, int64_t motconsuId) {
    EXPECT_EQ(Integer(row, "PATIENTS_ID"), patient);
    const QDateTime stored = engine::ValueToDateTime(row.at("DATE_CONSULTATION"));
    EXPECT_EQ(stored.date(), date);
    // Midnight, though consultation 7 is at 09:00 in the export: the row stands for a patient's
    // day, not for an hour of it.
    EXPECT_EQ(stored.time(), QTime(0, 0));
    EXPECT_EQ(Integer(row, "MOTCONSU_ID"), motconsuId);
  }

  // The stage's lines end the log: nothing but its count before "Fin".
  void ExpectCountOnly(int count) {
    const std::vector<std::string>& log = script().LogLines();
    // Guards the index size() - 2 below. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], std::to_string(count) + Ansi(" prescriptions importées."));
    EXPECT_EQ(log.back(), "Fin");
    // Refused writes are logged with "IdItem" and prescriptions without codes with "L'ordonnance",
    // so neither word may occur anywhere in the log. The count line says "prescriptions" and does
    // not match.
    for (const std::string& line : log) {
      EXPECT_EQ(line.find("IdItem"), std::string::npos) << line;
      EXPECT_EQ(line.find("ordonnance"), std::string::npos) << line;
    }
  }

  void WriteEditorIni(const std::string& text) {
    // The name is appended directly, so Folder() has to end with a separator. Truncate drops the
    // content of an EDITOR.INI that is already there.
    QFile file(QString::fromStdString(base().Folder() + "EDITOR.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(text));
  }
};

TEST_P(PrescriptionsRun, ItemsOfOneConsultationShareItsRow) {
  // 40 leads to consultation 7 on 5 March 2001 and 50 to consultation 8 on 6 April, so four items
  // make two rows.
  WriteExport(kPrescriptions, {kItemsHeader, "40;N1;P1;R1", "40;N2;P2;R2", "40;N3;P3;R3",
                               "50;Ventoline;2 bouffées;Si gêne"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = PrescriptionRows();
  ASSERT_EQ(rows.size(), 2u);
  // The first item created row 1, the next two appended to it; the fourth
  // item's new row takes the record counter, 4.
  const Row& first = rows.at(1);
  ExpectRow(first, 12, QDate(2001, 3, 5), 1);
  // An item is its name, a line end, its dosage and a CR. The last item ends in "\r\r\n"; where
  // another item follows, the dosage is followed by "\r\n\r\n", which leaves a blank line between
  // the two.
  EXPECT_EQ(Text(first, "PRESCRIPTION"), "N1\r\nP1\r\n\r\nN2\r\nP2\r\n\r\nN3\r\nP3\r\r\n");
  EXPECT_EQ(Text(first, "AUTRES"), Remarks({"R1", "R2", "R3"}));
  const Row& fourth = rows.at(4);
  ExpectRow(fourth, 12, QDate(2001, 4, 6), 2);
  EXPECT_EQ(Text(fourth, "PRESCRIPTION"), Ansi("Ventoline\r\n2 bouffées\r\r\n"));
  EXPECT_EQ(Text(fourth, "AUTRES"), Remarks({Ansi("Si gêne")}));

  // The counter follows the items filed, not the rows: four items, two rows.
  EXPECT_EQ(base().Counter("DATA3"), 4);
  ExpectCountOnly(4);
  // Five consultation records give four consultations, since 7 and 9 are merged.
  EXPECT_TRUE(LogHas("4 consultations"));
}

TEST_P(PrescriptionsRun, PrescriptionsOfMergedConsultationsShareOneRow) {
  // 40 and 41 belong to consultations 7 and 9, merged into MOTCONSU 1.
  WriteExport(kPrescriptions, {kItemsHeader, "40;A;PA;RA", "41;B;PB;RB"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = PrescriptionRows();
  // One row for two prescription numbers: the consultation's patient and day decide the row, not
  // the number.
  ASSERT_EQ(rows.size(), 1u);
  ExpectRow(rows.at(1), 12, QDate(2001, 3, 5), 1);
  EXPECT_EQ(Text(rows.at(1), "PRESCRIPTION"), "A\r\nPA\r\n\r\nB\r\nPB\r\r\n");
  EXPECT_EQ(Text(rows.at(1), "AUTRES"), Remarks({"RA", "RB"}));
  ExpectCountOnly(2);
}

TEST_P(PrescriptionsRun, ItemsWithoutAnImportedConsultationAreSkippedSilently) {
  WriteExport(kPrescriptions, {kItemsHeader,
                               "40;A;PA;RA",
                               "99;B;PB;RB",   // not in the links file
                               "60;C;PC;RC",   // consultation 11: exported as 0011
                               "70;D;PD;RD",   // consultation 99: not imported
                               ";E;PE;RE",     // no prescription number
                               "80;F;PF;RF"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = PrescriptionRows();
  ASSERT_EQ(rows.size(), 2u);
  ExpectRow(rows.at(1), 12, QDate(2001, 3, 5), 1);
  // The skipped items are not counted: the next new row is 2.
  ExpectRow(rows.at(2), 13, QDate(2001, 3, 6), 4);
  EXPECT_EQ(Text(rows.at(2), "PRESCRIPTION"), "F\r\nPF\r\r\n");
  EXPECT_EQ(base().Counter("DATA3"), 2);
  // Also shows that the skipped items leave no line in the log, whichever of the reasons applies.
  ExpectCountOnly(2);
  // The status line still shows each skipped prescription's number.
  const std::vector<std::string>& statuses = script().StatusHistory();
  // The item ";E;PE;RE" is not looked for, as it has no number to show.
  for (const char* number : {"99", "60", "70"}) {
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), Ansi("Ordonnance n°") + number),
              statuses.end())
        << number;
  }
}

// How name and dosage make up PRESCRIPTION when a field is empty or its column is missing. A title
// in another case counts as a missing column, so "Poso" gives the same text as an empty dosage,
// and "Nom" leaves the name's line in place but empty.
TEST_P(PrescriptionsRun, DosageColumn) {
  const struct {
    std::string header;
    std::string record;
    std::string prescription;
  } cases[] = {
      {kItemsHeader, "40;N;P;R", "N\r\nP\r\r\n"},
      {kItemsHeader, "40;N;;R", "N\r\n\r\n"},                  // empty: an empty line, no CR
      {"CODE ORDONNANCE;NOM;Poso;REMARQUE", "40;N;P;R", "N\r\n\r\n"},  // names match exactly
      {"CODE ORDONNANCE;Nom;POSO;REMARQUE", "40;N;P;R", "\r\nP\r\r\n"},
  };
  // The cases share one base. Each run has to start from an empty DATA3, or the item would be
  // appended to the previous case's row and the text below would hold both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header + " / " + c.record);
    WriteExport(kPrescriptions, {c.header, c.record});
    const app::RunResult result = Run();
    ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
    const auto rows = PrescriptionRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Text(rows.at(1), "PRESCRIPTION"), c.prescription);
  }
}

TEST_P(PrescriptionsRun, LinksFileColumnsAnyCaseFirstRecordWins) {
  // Titles in this file match in any case, unlike NOM and POSO in the prescriptions file. Had the
  // second record of 40 won, the row would be patient 13's, of 6 March 2001, with MOTCONSU_ID 4.
  WriteExport(kLinks, {"code consultation;Code Patient;code ordonnance",
                       "7;12;40",
                       "10;13;40"});  // a second record of 40
  WriteExport(kPrescriptions, {kItemsHeader, "40;A;PA;RA"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
  const auto rows = PrescriptionRows();
  ASSERT_EQ(rows.size(), 1u);
  ExpectRow(rows.at(1), 12, QDate(2001, 3, 5), 1);
}

// A links record that lacks a code of its own names no consultation: its
// items are not filed under an earlier record's patient.
TEST_P(PrescriptionsRun, ALinkWithoutItsOwnCodesIsReportedOnce) {
  // If the blank patient of 41 were filled from the record before it, patient 12 and consultation
  // 8 would be found and its items filed under MOTCONSU 2. 42 lacks the consultation instead.
  WriteExport(kLinks, {kLinksHeader, "12;7;40", ";8;41", "13;;42", "13;10;80"});
  WriteExport(kPrescriptions,
              {kItemsHeader, "41;A;PA;RA", "41;B;PB;RB", "42;C;PC;RC", "80;D;PD;RD"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = PrescriptionRows();
  // The three items of 41 and 42 are not counted, so the row of 80 takes identifier 1.
  ASSERT_EQ(rows.size(), 1u);
  ExpectRow(rows.at(1), 13, QDate(2001, 3, 6), 4);
  const std::string unlinked = Ansi(
      " n'a pas de code patient ou de code consultation dans LIN LIENS CONSULTATION.txt : "
      "elle n'est pas importée.");
  const std::vector<std::string>& log = script().LogLines();
  // Keeps log.end() - 4 inside the vector. The lines compared show that 41, with two items, is
  // reported once, and that the reports come before the count.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{Ansi("L'ordonnance n°41") + unlinked,
                                      Ansi("L'ordonnance n°42") + unlinked,
                                      Ansi("1 prescriptions importées."), "Fin"}));
}

TEST_P(PrescriptionsRun, CodesAfterThePrescriptionNumberInTheLinksFile) {
  // The codes stand after the number the lookup searches by, so they must be read from the rest of
  // the matching record and not from the one before it.
  WriteExport(kLinks, {"CODE ORDONNANCE;CODE PATIENT;CODE CONSULTATION", "40;12;7", "80;13;10"});
  WriteExport(kPrescriptions, {kItemsHeader, "40;A;PA;RA", "80;B;PB;RB"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
  const auto rows = PrescriptionRows();
  ASSERT_EQ(rows.size(), 2u);
  ExpectRow(rows.at(1), 12, QDate(2001, 3, 5), 1);
  ExpectRow(rows.at(2), 13, QDate(2001, 3, 6), 4);
  ExpectCountOnly(2);
}

TEST_P(PrescriptionsRun, ABaseWithoutAPrescriptionTableSkipsTheStage) {
  // Neither title describes prescriptions, so the stage finds no target.
  WriteEditorIni("[DataBases]\r\nDATA1=Explorations fonctionnelles\r\nDATA4=Biologie\r\n");
  WriteExport(kPrescriptions, {kItemsHeader, "40;A;PA;RA"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
  // DATA3 is not used as a fallback: the table is chosen by what EDITOR.INI describes.
  EXPECT_TRUE(PrescriptionRows().empty());
  const std::vector<std::string>& log = script().LogLines();
  // The missing table is reported where the count line would stand, and the run still reaches
  // "Fin": it is no failure.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2],
            Ansi("Aucune table de prescriptions n'est décrite dans EDITOR.INI : les "
                 "prescriptions ne sont pas importées."));
  EXPECT_EQ(log.back(), "Fin");
}

// A prescription table whose name is no DATA table's is not purged: its
// rows stay, a new row that takes an identifier in use is refused, and a
// row of a patient and day is appended to whoever wrote it.
TEST_P(PrescriptionsRun, RowsAlreadyInTheTableAndARefusedWrite) {
  // ORDOS_ID is the field on which the refused write collides; PATIENTS_ID and DATE_CONSULTATION
  // are the pair by which an existing row is found.
  engine::TableSchema schema{"ORDOS",
                             {{"ORDOS_ID", engine::FieldType::Long, 0},
                              {"PATIENTS_ID", engine::FieldType::Long, 0},
                              {"DATE_CONSULTATION", engine::FieldType::Timestamp, 0},
                              {"MOTCONSU_ID", engine::FieldType::Long, 0},
                              {"PRESCRIPTION", engine::FieldType::Memo, 10},
                              {"AUTRES", engine::FieldType::Memo, 10}},
                             1,
                             {{"PATIENTS_ID", "DATE_CONSULTATION"}}};
  base().CreateTable(schema);
  const std::vector<std::string> fields = {"ORDOS_ID",     "PATIENTS_ID", "DATE_CONSULTATION",
                                           "MOTCONSU_ID", "PRESCRIPTION", "AUTRES"};
  // Holds identifier 2 on a day that has no consultation here, so it blocks a new row but is not
  // appended to.
  base().Insert("ORDOS", fields,
                {engine::Value::Integer(2), engine::Value::Integer(12),
                 engine::Value::DateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0))),
                 engine::Value::Integer(0), engine::Value::Text("Ancienne"),
                 engine::Value::Text("Vieux")});
  // Same patient and day as consultation 10, so item 80 finds this row although the import did not
  // write it.
  base().Insert("ORDOS", fields,
                {engine::Value::Integer(5), engine::Value::Integer(13),
                 engine::Value::DateTime(QDateTime(QDate(2001, 3, 6), QTime(0, 0))),
                 engine::Value::Integer(0), engine::Value::Text("Ancienne"),
                 engine::Value::Text("Vieux")});
  // Closes the test's own connection once the rows are in, before the run works on the same base.
  base().CloseDirect();
  // ORDOS becomes the target through its title, not through its name.
  WriteEditorIni("[DataBases]\r\nDATA1=Explorations\r\nORDOS=Prescriptions\r\n");
  WriteExport(kPrescriptions, {kItemsHeader,
                               "40;A;PA;RA",    // new row 1
                               "50;B;PB;RB",    // new row 2: refused
                               "40;C;PC;RC",    // appended to row 1
                               "80;D;PD;RD"});  // appended to row 5
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto rows = PrescriptionRows("ORDOS");
  ASSERT_EQ(rows.size(), 3u);
  // The refusal of 50 does not disturb the items around it: C still finds row 1.
  EXPECT_EQ(Text(rows.at(1), "PRESCRIPTION"), "A\r\nPA\r\n\r\nC\r\nPC\r\r\n");
  EXPECT_EQ(Text(rows.at(1), "AUTRES"), Remarks({"RA", "RC"}));
  EXPECT_EQ(Text(rows.at(2), "PRESCRIPTION"), "Ancienne");
  EXPECT_EQ(Integer(rows.at(2), "MOTCONSU_ID"), 0);
  // Appending also sets MOTCONSU_ID, which was stored as 0; the untouched row 2 keeps its 0.
  ExpectRow(rows.at(5), 13, QDate(2001, 3, 6), 4);
  // The text already there has no final line end. One is put between it and the new item and none
  // is added at the end, on a Paradox base either.
  EXPECT_EQ(Text(rows.at(5), "PRESCRIPTION"), "Ancienne\r\nD\r\nPD\r");
  EXPECT_EQ(Text(rows.at(5), "AUTRES"), "Vieux\r\nRD");

  const std::vector<std::string>& log = script().LogLines();
  ASSERT_GE(log.size(), 3u);
  // Third from the end: the refusal, the count, then "Fin". Some text must stand before the
  // suffix, but which one is not checked.
  const std::string& refusal = log[log.size() - 3];
  EXPECT_TRUE(refusal.ends_with(" on IdItem 8")) << refusal;
  EXPECT_GT(refusal.size(), std::string(" on IdItem 8").size());
  EXPECT_EQ(log[log.size() - 2], Ansi("3 prescriptions importées."));
  // One item was filed when 50 came, so its row would have been 2. The refused item is not
  // counted, and the counter ends at 3, the items filed, not at 5, the greatest identifier.
  EXPECT_EQ(base().Counter("ORDOS"), 3);
}

TEST_P(PrescriptionsRun, CodesThatAreNoNumbersEndTheRun) {
  const struct {
    std::vector<std::string> links;
    std::string item;
    std::string message;
  } cases[] = {
      {{kLinksHeader, "12;7;40"}, "4x;A;PA;RA", "'4x'"},
      // Met before 40's record: the lookup raises as reading the file would.
      {{kLinksHeader, "12;x7;39", "12;7;40"}, "40;A;PA;RA", "'x7'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    WriteExport(kLinks, c.links);
    WriteExport(kPrescriptions, {kItemsHeader, c.item});
    ExpectTheCheckRefuses(c.item == "4x;A;PA;RA" ? kPrescriptions : kLinks);
    const app::RunResult result = RunPastTheCheck();
    EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
    EXPECT_EQ(ErrorBoxText(), FailureText(c.message + Ansi(" n'est pas une valeur entière correcte")));
    if (UndoneOnFailure()) ExpectUndone();
    EXPECT_FALSE(LogHas("Fin"));
  }
}

// What stops a run is what a lookup meets: a code that is no number in the
// links file after the records the prescriptions look up, a links file no
// prescription needs, codes of a stage the base skips. The check lets such
// a run go, and it completes.
TEST_P(PrescriptionsRun, CodesNoLookupMeetsPassTheCheckAndTheRun) {
  const struct {
    const char* what;
    std::vector<std::string> links;
    std::vector<std::string> items;
    const char* editorIni;  // nullptr: the base's own
    int imported;
  } cases[] = {
      {"after the match", {kLinksHeader, "12;7;40", "12;x7;41"}, {kItemsHeader, "40;A;PA;RA"}, nullptr, 1},
      {"no prescription", {kLinksHeader, "12;x7;39"}, {kItemsHeader}, nullptr, 0},
      {"no prescription table",
       {kLinksHeader, "12;x7;39"},
       {kItemsHeader, "4x;A;PA;RA"},
       "[DataBases]\r\nDATA1=Explorations fonctionnelles\r\n",
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteExport(kLinks, c.links);
    WriteExport(kPrescriptions, c.items);
    if (c.editorIni != nullptr) WriteEditorIni(c.editorIni);
    const app::RunResult result = Run();
    ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
    if (c.imported >= 0) ExpectCountOnly(c.imported);
  }
}

// Runs each test above once for each base that QN_BASE_FLAVOURS names.
INSTANTIATE_TEST_SUITE_P(Bases, PrescriptionsRun, QN_BASE_FLAVOURS);

}  // namespace
