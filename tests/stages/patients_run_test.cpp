// The patients stage with the patients' correspondent links, and the
// antecedents stage after it, run by the real run driver on a Paradox
// folder, a SQLite file and a PostgreSQL database.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "database/destination_schema.h"
#include "engine/value_conversion.h"
#include "platform/ansi_text.h"
#include "platform/settings_file.h"
#include "tests/support/stage_run_test.h"

namespace {

using platform::Ansi;
using testing_support::StageRunTest;

class PatientsRun : public StageRunTest {
 protected:
  void WriteReferenceLists() {
    WriteExport("REF TYPE SITUATION.txt",
                {"CODE TYPE SITUATION;LIBELLE", "1;Célibataire", "2;Marié"});
    WriteExport("REF TYPE MODE DE VIE.txt", {"CODE TYPE MODE DE VIE;LIBELLE", "1;Seul"});
    WriteExport("REF TYPE ACTIVITE.txt", {"CODE TYPE ACTIVITE;LIBELLE", "3;Retraité"});
    WriteExport("REF TYPE PROFESSION.txt", {"CODE TYPE PROFESSION;LIBELLE", "4;Boulanger"});
  }

  std::string PatientsFld() { return base().Folder() + "Patients.FLD"; }

  // The statuses shown from `first` on, as many as `expected` holds.
  void ExpectStatusesFrom(const std::vector<std::string>& expected) {
    const std::vector<std::string>& statuses = script().StatusHistory();
    const auto first = std::find(statuses.begin(), statuses.end(), expected.front());
    ASSERT_NE(first, statuses.end()) << expected.front();
    const ptrdiff_t shown = std::min<ptrdiff_t>(expected.size(), statuses.end() - first);
    EXPECT_EQ(std::vector<std::string>(first, first + shown), expected);
  }
};

std::string Joined(const std::vector<std::string>& names) {
  std::string line;
  for (const std::string& name : names) line += (line.empty() ? "" : ";") + name;
  return line;
}

// A record line of `header`: each column's value from `values`, empty for
// the columns it does not name.
std::string RecordLine(const std::vector<std::string>& header,
                       const std::map<std::string, std::string>& values) {
  std::string line;
  for (size_t i = 0; i < header.size(); ++i) {
    if (i > 0) line += ";";
    if (const auto found = values.find(header[i]); found != values.end()) line += found->second;
  }
  return line;
}

std::string FileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

TEST_P(PatientsRun, PatientRowsFromTheColumns) {
  WriteReferenceLists();
  // "Nom" and "NOM " (a trailing blank) are other columns than NOM;
  // REMARQUE is no column of the patients; ASS COMMENTAIRE comes before
  // COMMENTAIRE SECURITE SOCIALE, unlike their rules.
  const std::vector<std::string> header = {
      "CODE PATIENT", "CODE MEDECIN PROPRIETAIRE", "NOM", "PRENOM", "Nom", "NOM ",
      "DATE NAISSANCE", "VILLE", "CODE TYPE CIVILITE", "NUMERO SECURITE SOCIAL",
      "CODE TYPE SEXE", "NOM DE NAISSANCE", "ADRESSE", "CODE POSTAL", "TEL DOMICILE",
      "TEL BUREAU", "TEL AUTRE", "FAX", "ASSURE NOM", "ASSURE PRENOM", "ASSURE DN",
      "ASS COMMENTAIRE", "COMMENTAIRE SECURITE SOCIALE", "NUMERO DOSSIER", "CODE TYPE SITUATION",
      "CODE TYPE MODE DE VIE", "CODE TYPE ACTIVITE", "CODE TYPE PROFESSION", "REMARQUE"};
  struct PatientCase {
    std::map<std::string, std::string> columns;
    int64_t id;
    std::map<std::string, std::string> fields;  // "" for a field left empty
    QDate birth;                                // invalid for none
    std::string profession;                     // ANTECED.PROFESSION_ACTUELLE
  };
  // Out of code order: the highest code is not the last one.
  const PatientCase cases[] = {
      {{{"CODE PATIENT", "42"}, {"CODE MEDECIN PROPRIETAIRE", "1"}, {"NOM", "Martin"},
        {"PRENOM", "Jean"}, {"Nom", "Autre"}, {"NOM ", "Autre"},
        {"DATE NAISSANCE", "15/03/1950 00:00:00"}, {"VILLE", "Lyon"},
        {"CODE TYPE CIVILITE", "1"}, {"NUMERO SECURITE SOCIAL", "1 85 03 75 123 456 78"},
        {"CODE TYPE SEXE", "1"}, {"NOM DE NAISSANCE", "Durand"}, {"ADRESSE", "3 rue Haute"},
        {"CODE POSTAL", "69001"}, {"TEL DOMICILE", "0123456789"},
        {"TEL BUREAU", "01.23.45.67.89"}, {"TEL AUTRE", "+33 1 23 45 67 89"},
        {"FAX", "01 23 45 67 89"}, {"ASSURE NOM", "Martin"}, {"ASSURE PRENOM", "Paul"},
        {"ASSURE DN", "01/02/1940"}, {"ASS COMMENTAIRE", "ald"},
        {"COMMENTAIRE SECURITE SOCIALE", "cmu"}, {"NUMERO DOSSIER", "D-17"},
        {"CODE TYPE SITUATION", "2"}, {"CODE TYPE MODE DE VIE", "1"},
        {"CODE TYPE ACTIVITE", "3"}, {"CODE TYPE PROFESSION", "4"}, {"REMARQUE", "rien"}},
       42,
       {{"PATIENTS_ID", "42"}, {"MEDECINS_ID", "1"}, {"NOM", "Martin"}, {"PRENOM", "Jean"},
        {"N_OMON", "M000042"}, {"VILLE", "Lyon"}, {"TITRE", "1"},
        {"N_SS", "1850375123456 78"}, {"SEXE", "0"}, {"NOM_DE_JEUNE_FILLE", "Durand"},
        {"ADRESSE", "3 rue Haute"}, {"CP", "69001"}, {"TELEPHONE", "01 23 45 67 89"},
        {"TELEPHONE_BUREAU", "01 23 45 67 89"}, {"TELEPHONE_PORTABLE", "33 12 34 56 789"},
        {"FAX", "01 23 45 67 89"}, {"NOM_DE_L_ASSURE", "Martin Paul 01/02/1940"},
        {"ANCIEN_NUMERO_DE_DOSSIER", "D-17"},
        {"AUTRES_INFORMATIONS",
         "Commentaire assuré : ald\r\r\nCommentaire sécurité sociale : cmu\r\r\n"
         "Situation : Marié\r\r\nMode de vie : Seul\r\r\nType activité : Retraité\r\r\n"}},
       QDate(1950, 3, 15),
       "Boulanger"},
      // Codes 0 add nothing; an empty value fills nothing; the insured's
      // first name without a name keeps its blank.
      {{{"CODE PATIENT", "1234567"}, {"NOM", "Martin"}, {"PRENOM", "Luc"},
        {"DATE NAISSANCE", "31/02/1950 10:00:00"}, {"CODE TYPE CIVILITE", "4"},
        {"CODE TYPE SEXE", "2"}, {"ASSURE PRENOM", "Paul"}, {"CODE TYPE SITUATION", "0"},
        {"CODE TYPE MODE DE VIE", "0"}, {"CODE TYPE ACTIVITE", "0"},
        {"CODE TYPE PROFESSION", "0"}},
       1234567,
       {{"N_OMON", "M1234567"}, {"TITRE", "3"}, {"SEXE", "1"}, {"NOM_DE_L_ASSURE", " Paul"},
        {"AUTRES_INFORMATIONS", ""}, {"TELEPHONE", ""}, {"MEDECINS_ID", ""}},
       QDate(),
       ""},
      // Codes missing from their reference lists.
      {{{"CODE PATIENT", "7"}, {"Nom", "Petit"}, {"NOM ", "Petit"}, {"PRENOM", "Eve"},
        {"CODE TYPE CIVILITE", "5"}, {"CODE TYPE SEXE", "3"}, {"CODE TYPE SITUATION", "9"},
        {"CODE TYPE PROFESSION", "12"}},
       7,
       {{"NOM", ""}, {"N_OMON", "000007"}, {"TITRE", "3"}, {"SEXE", ""},
        {"NOM_DE_L_ASSURE", ""}, {"AUTRES_INFORMATIONS", "Situation : inconnu\r\r\n"}},
       QDate(),
       "inconnu"},
      {{{"CODE PATIENT", "8"}, {"CODE TYPE CIVILITE", "6"}}, 8, {{"TITRE", "3"}}, QDate(), ""},
      {{{"CODE PATIENT", "9"}, {"CODE TYPE CIVILITE", "7"}}, 9, {{"TITRE", ""}}, QDate(), ""},
      {{{"CODE PATIENT", "10"}, {"CODE TYPE CIVILITE", "2"}}, 10, {{"TITRE", "0"}}, QDate(), ""},
      {{{"CODE PATIENT", "11"}, {"CODE TYPE CIVILITE", "3"}}, 11, {{"TITRE", "2"}}, QDate(), ""},
      {{{"CODE PATIENT", "12"}, {"CODE TYPE CIVILITE", "01"}, {"CODE TYPE SEXE", "01"}},
       12,
       {{"TITRE", ""}, {"SEXE", ""}},
       QDate(),
       ""},
  };
  std::vector<std::string> lines = {Joined(header)};
  for (const PatientCase& c : cases) lines.push_back(RecordLine(header, c.columns));
  lines.push_back("");  // a blank line ends the file
  WriteExport("GLB PATIENT.txt", lines);

  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto patients = Rows("PATIENTS", "PATIENTS_ID");
  const auto anteced = Rows("ANTECED", "ANTECED_ID");
  ASSERT_EQ(patients.size(), std::size(cases));
  ASSERT_EQ(anteced.size(), std::size(cases));
  int64_t antecedId = 0;
  for (const PatientCase& c : cases) {
    SCOPED_TRACE(c.id);
    const Row& patient = patients.at(c.id);
    for (const auto& [field, expected] : c.fields)
      EXPECT_EQ(Text(patient, field), Ansi(expected)) << field;
    EXPECT_EQ(engine::ValueToDate(patient.at("NE_LE")), c.birth);
    // One ANTECED row per patient, numbered in file order.
    const Row& antecedents = anteced.at(++antecedId);
    EXPECT_EQ(Integer(antecedents, "PATIENTS_ID"), c.id);
    EXPECT_EQ(Text(antecedents, "PROFESSION_ACTUELLE"), Ansi(c.profession));
    EXPECT_EQ(Text(antecedents, "AUTRES"), "");
  }

  // The highest code posted, though the last one is lower.
  EXPECT_EQ(base().Counter("PATIENTS"), 1234567);
  EXPECT_EQ(base().Counter("ANTECED"), 8);
  EXPECT_EQ(base().Counter("PATMEDTR"), 0);
  // A date the Paradox field refuses is logged with the date text; on a SQL
  // server it is emptied without a word.
  std::vector<std::string> expectedLog;
  if (!IsSql()) {
    expectedLog.push_back(
        Ansi("La date de naissance (31/02/1950) de Martin Luc n'est pas correcte"));
  }
  expectedLog.push_back(Ansi("8 patients importés"));
  std::vector<std::string> log = LogAfter("0 correspondants.");
  log.resize(std::min(log.size(), expectedLog.size()));
  EXPECT_EQ(log, expectedLog);
  ExpectStatusesFrom({"Importation des patients",
                      Ansi("1ème patient importé : n°42 Martin Jean importé"),
                      Ansi("2ème patient importé : n°1234567 Martin Luc importé"),
                      Ansi("3ème patient importé : n°7  Eve importé")});
  // The three optional fields were there: no labels written.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(PatientsFld())));
}

TEST_P(PatientsRun, ColumnOrderAndRepeatedColumns) {
  const struct {
    std::string header;
    std::string record;
    std::string field;
    std::string expected;
    std::string paradoxLog;  // a line the Paradox flavour alone logs
  } cases[] = {
      // The insured's name replaces what its first name gathered.
      {"CODE PATIENT;ASSURE PRENOM;ASSURE NOM", "1;Paul;Durand", "NOM_DE_L_ASSURE", "Durand", ""},
      {"CODE PATIENT;ASSURE DN;ASSURE NOM;ASSURE PRENOM", "1;01/02/1940;Durand;Paul",
       "NOM_DE_L_ASSURE", "Durand Paul", ""},
      // A column named twice: the later value wins, an empty one never
      // overwrites, a line is added for each.
      {"CODE PATIENT;NOM;NOM", "1;Martin;Petit", "NOM", "Petit", ""},
      {"CODE PATIENT;NOM;NOM", "1;Martin;", "NOM", "Martin", ""},
      {"CODE PATIENT;ASS COMMENTAIRE;ASS COMMENTAIRE", "1;a;b", "AUTRES_INFORMATIONS",
       "Commentaire assuré : a\r\r\nCommentaire assuré : b\r\r\n", ""},
      // The file number takes the name and the code, whatever their order.
      {"NOM;CODE PATIENT", "Martin;42", "N_OMON", "M000042", ""},
      // The log line names the patient as far as its row is filled.
      {"CODE PATIENT;DATE NAISSANCE;NOM;PRENOM", "1;31/02/1950;Martin;Jean", "NE_LE", "",
       "La date de naissance (31/02/1950) de   n'est pas correcte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header + " / " + c.record);
    WriteExport("GLB PATIENT.txt", {c.header, c.record});
    const app::RunResult result = Run();
    ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
    const auto patients = Rows("PATIENTS", "PATIENTS_ID");
    ASSERT_EQ(patients.size(), 1u);
    EXPECT_EQ(Text(patients.begin()->second, c.field), Ansi(c.expected));
    const std::vector<std::string> log = LogAfter("0 correspondants.");
    ASSERT_FALSE(log.empty());
    if (!c.paradoxLog.empty() && !IsSql()) {
      EXPECT_EQ(log.front(), Ansi(c.paradoxLog));
    } else {
      EXPECT_EQ(log.front(), Ansi("1 patients importés"));
    }
  }
}

TEST_P(PatientsRun, RefusedPatientAndCorrespondentLinks) {
  // Of the codes, only CODE CORRESPONDANT 1 to 6 spelled so count, "-1"
  // and empty values excepted.
  WriteExport("GLB PATIENT.txt",
              {"CODE PATIENT;NOM;PRENOM;CODE CORRESPONDANT 2;CODE CORRESPONDANT 1;"
               "CODE CORRESPONDANT 7;CODE CORRESPONDANT 01;Code Correspondant 3;"
               "CODE CORRESPONDANT;CODE CORRESPONDANT 3;CODE CORRESPONDANT 4;CODE CORRESPONDANT 6",
               "10;DUPONT;Jean;20;10;70;11;33;44;-1;;",
               // The same code: refused, and its codes are never read.
               "10;DOUBLON;Paul;30;trente;;;;;;;",
               "11;MARTIN;Anne;;12;;;;;;;12",
               "5;PETIT;Eve;;;;;;;;;"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  const auto patients = Rows("PATIENTS", "PATIENTS_ID");
  ASSERT_EQ(patients.size(), 3u);
  EXPECT_EQ(Text(patients.at(10), "NOM"), "DUPONT");
  // Column 2 before column 1; a code named twice gives two links; the
  // refused patient has none and leaves no gap.
  std::map<int64_t, std::pair<int64_t, int64_t>> links;
  for (const auto& [id, row] : Rows("PATMEDTR", "PATMEDTR_ID"))
    links[id] = {Integer(row, "PATIENTS_ID"), Integer(row, "MEDTRAIT_ID")};
  const std::map<int64_t, std::pair<int64_t, int64_t>> expectedLinks = {
      {1, {10, 20}}, {2, {10, 10}}, {3, {11, 12}}, {4, {11, 12}}};
  EXPECT_EQ(links, expectedLinks);
  std::map<int64_t, int64_t> antecedPatients;
  for (const auto& [id, row] : Rows("ANTECED", "ANTECED_ID"))
    antecedPatients[id] = Integer(row, "PATIENTS_ID");
  const std::map<int64_t, int64_t> expectedAnteced = {{1, 10}, {2, 11}, {3, 5}};
  EXPECT_EQ(antecedPatients, expectedAnteced);

  EXPECT_EQ(base().Counter("PATIENTS"), 11);
  EXPECT_EQ(base().Counter("ANTECED"), 3);
  EXPECT_EQ(base().Counter("PATMEDTR"), 4);
  const std::vector<std::string> log = LogAfter("0 correspondants.");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], Ansi("Le patient n°10 DOUBLON Paul n'a pas pu être importé"));
  EXPECT_EQ(log[1].rfind(Ansi("Violation de clé"), 0), 0u) << log[1];  // the database's own
  EXPECT_EQ(log[2], Ansi("3 patients importés"));
  // The refused record shows nothing; the next one takes its number.
  ExpectStatusesFrom({"Importation des patients",
                      Ansi("1ème patient importé : n°10 DUPONT Jean importé"),
                      Ansi("2ème patient importé : n°11 MARTIN Anne importé"),
                      Ansi("3ème patient importé : n°5 PETIT Eve importé"),
                      Ansi("Importation des antécédents")});
}

// A NUL byte inside a quoted value: every flavour keeps the text up to it,
// as a Paradox field does; the check before the purge warns of it and the
// run goes ahead.
TEST_P(PatientsRun, ANulByteInAValueKeepsTheTextBeforeIt) {
  WriteExport("GLB PATIENT.txt", {"CODE PATIENT;NOM;PRENOM", std::string("1;\"DU\0PONT\";Jean", 17), "2;MARTIN;Anne"});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;
  const auto patients = Rows("PATIENTS", "PATIENTS_ID");
  ASSERT_EQ(patients.size(), 2u);
  EXPECT_EQ(Text(patients.at(1), "NOM"), "DU");
  EXPECT_EQ(Text(patients.at(1), "PRENOM"), "Jean");
  ASSERT_EQ(Findings().size(), 1u);
  EXPECT_EQ(Findings()[0].rfind("Avertissement : GLB PATIENT.txt, enregistrement 1, colonne NOM : ", 0), 0u)
      << Findings()[0];
}

TEST_P(PatientsRun, RecordsThatEndTheRun) {
  const struct {
    std::string failing;
    std::string message;
    std::vector<int64_t> patients;  // the rows posted before the error
  } cases[] = {
      {"abc;MARTIN;Anne;11;1", "'abc' n'est pas une valeur entière correcte", {1}},
      {"2;MARTIN;Anne;11;z", "'z' n'est pas une valeur entière correcte", {1}},
      // A correspondent code is read once the patient row is posted.
      {"2;MARTIN;Anne;onze;1", "'onze' n'est pas une valeur entière correcte", {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    WriteExport("GLB PATIENT.txt",
                {"CODE PATIENT;NOM;PRENOM;CODE CORRESPONDANT 1;CODE TYPE SITUATION",
                 "1;DUPONT;Jean;10;", c.failing, "3;APRES;Eve;;"});
    ExpectTheCheckRefuses("GLB PATIENT.txt");
    const app::RunResult result = RunPastTheCheck();
    EXPECT_EQ(result.outcome, app::RunOutcome::Failed);
    EXPECT_EQ(ErrorBoxText(), FailureText(Ansi(c.message)));
    EXPECT_FALSE(LogHas(Ansi("1 patients importés")));
    if (UndoneOnFailure()) {
      ExpectUndone();
      continue;
    }
    std::vector<int64_t> patients;
    for (const auto& [id, row] : Rows("PATIENTS", "PATIENTS_ID")) patients.push_back(id);
    EXPECT_EQ(patients, c.patients);
    EXPECT_EQ(Rows("ANTECED", "ANTECED_ID").size(), 1u);
    EXPECT_EQ(Rows("PATMEDTR", "PATMEDTR_ID").size(), 1u);
    // The stage never came to its end: no count, counters as the links
    // left them.
    EXPECT_FALSE(LogHas(Ansi("1 patients importés")));
    EXPECT_EQ(base().Counter("PATIENTS"), 0);
    EXPECT_EQ(base().Counter("PATMEDTR"), 1);
    base().CloseDirect();
  }
}

// The base made without `missing` among the fields of PATIENTS.
std::vector<engine::TableSchema> TablesWithout(const std::vector<std::string>& missing) {
  std::vector<engine::TableSchema> tables = database::DestinationTables();
  for (engine::TableSchema& table : tables) {
    if (table.name != "PATIENTS") continue;
    std::erase_if(table.fields, [&](const engine::FieldDef& field) {
      return std::find(missing.begin(), missing.end(), field.name) != missing.end();
    });
  }
  return tables;
}

TEST_P(PatientsRun, OptionalPatientFieldsAddedWhenMissing) {
  // Labels of the base's own, and one for a field of ours that a base
  // holding that field keeps.
  const std::string ownLabels =
      "[Fields]\r\nAUTRE_CHAMP=Autre champ\r\nTELEPHONE_PORTABLE=Ancien libellé\r\n"
      "[Divers]\r\nCLE=valeur\r\n";
  const std::map<std::string, std::pair<std::string, int>> labelsAndSizes = {
      {"TELEPHONE_PORTABLE", {"Téléphone portable", 19}},
      {"NOM_DE_JEUNE_FILLE", {"Nom de jeune fille", 50}},
      {"ANCIEN_NUMERO_DE_DOSSIER", {"Ancien numéro de dossier", 9}}};
  const std::vector<std::string> cases[] = {
      {"TELEPHONE_PORTABLE", "NOM_DE_JEUNE_FILLE", "ANCIEN_NUMERO_DE_DOSSIER"},
      {"NOM_DE_JEUNE_FILLE"},
      {},
  };
  WriteExport("GLB PATIENT.txt", {"CODE PATIENT;NOM;TEL AUTRE;NOM DE NAISSANCE;NUMERO DOSSIER",
                                  "1;MARTIN;0612345678;DURAND;D-1234"});
  for (const std::vector<std::string>& missing : cases) {
    SCOPED_TRACE(Joined(missing));
    ReplaceBase(TablesWithout(missing));
    {
      QFile labels(QString::fromStdString(PatientsFld()));
      ASSERT_TRUE(labels.open(QIODevice::WriteOnly));
      labels.write(QByteArray::fromStdString(Ansi(ownLabels)));
    }
    const app::RunResult result = Run();
    ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

    const Row patient = Rows("PATIENTS", "PATIENTS_ID").at(1);
    EXPECT_EQ(Text(patient, "TELEPHONE_PORTABLE"), "06 12 34 56 78");
    EXPECT_EQ(Text(patient, "NOM_DE_JEUNE_FILLE"), "DURAND");
    EXPECT_EQ(Text(patient, "ANCIEN_NUMERO_DE_DOSSIER"), "D-1234");
    if (missing.empty()) {
      EXPECT_EQ(FileBytes(PatientsFld()), Ansi(ownLabels));
      continue;
    }
    // Added at the end of the table, in the order of the check, each with
    // its size.
    std::vector<std::pair<std::string, int>> added;
    for (const engine::FieldDef& field : base().Direct().TableFields("PATIENTS"))
      added.emplace_back(platform::UpperAscii(field.name), field.size);
    base().CloseDirect();
    ASSERT_GE(added.size(), missing.size());
    added.erase(added.begin(), added.end() - static_cast<ptrdiff_t>(missing.size()));
    std::vector<std::pair<std::string, int>> expectedAdded;
    for (const std::string& field : missing)
      expectedAdded.emplace_back(field, labelsAndSizes.at(field).second);
    EXPECT_EQ(added, expectedAdded);

    // Two entries for each field added; the others as they were.
    const platform::SettingsFile labels(PatientsFld());
    std::vector<std::string> expectedFields = {"AUTRE_CHAMP", "TELEPHONE_PORTABLE"};
    for (const std::string& field : missing) {
      EXPECT_EQ(labels.ReadString("Fields", field, "?"), Ansi(labelsAndSizes.at(field).first));
      if (field != "TELEPHONE_PORTABLE") expectedFields.push_back(field);
    }
    EXPECT_EQ(labels.SectionKeys("Fields"), expectedFields);
    EXPECT_EQ(labels.SectionKeys("Flags"), missing);
    for (const std::string& field : missing) EXPECT_EQ(labels.ReadString("Flags", field, "?"), "0");
    EXPECT_EQ(labels.ReadString("Fields", "AUTRE_CHAMP", "?"), "Autre champ");
    if (std::find(missing.begin(), missing.end(), "TELEPHONE_PORTABLE") == missing.end()) {
      EXPECT_EQ(labels.ReadString("Fields", "TELEPHONE_PORTABLE", "?"), Ansi("Ancien libellé"));
    }
    EXPECT_EQ(labels.ReadString("Divers", "CLE", "?"), "valeur");
  }
}

TEST_P(PatientsRun, AntecedentsOfTheImportedPatients) {
  WriteExport("GLB PATIENT.txt", {"CODE PATIENT;NOM", "1;DUPONT", "2;MARTIN", "3;PETIT"});
  WriteExport("ANT ANTECEDENT.txt",
              {"CODE ANTECEDENT;LIBELLE", "1;Asthme", "2;Tabac",
               "3;Bronchopneumopathie chronique obstructive"});
  WriteExport("ANT ANTECEDENT PATIENT.txt",
              {"CODE;CODE PATIENT;CODE ANTECEDENT",
               "1;1;1",
               "2;2;2",
               "3;1;2",
               "4;1;9",   // no such antecedent: "inconnu"
               "5;0;1",   // patient 0: skipped
               "6;;1",    // no patient: skipped
               "7;1;",    // no antecedent: skipped
               "8;99;1",  // no such patient
               "9;02;3",
               ""});
  const app::RunResult result = Run();
  ASSERT_EQ(result.outcome, app::RunOutcome::Completed) << result.message;

  std::map<int64_t, std::string> autres;
  for (const auto& [id, row] : Rows("ANTECED", "ANTECED_ID"))
    autres[Integer(row, "PATIENTS_ID")] = Text(row, "AUTRES");
  const std::map<int64_t, std::string> expected = {
      {1, "Asthme\rTabac\rinconnu"},
      {2, "Tabac\rBronchopneumopathie chronique obstructive"},
      {3, ""}};
  EXPECT_EQ(autres, expected);

  const std::vector<std::string> log = LogAfter(Ansi("3 patients importés"));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], Ansi("Les antécédents du patient n°99 n'ont pas pu être importés\r"
                         "Erreur : aucun patient importé ne porte ce numéro"));
  EXPECT_EQ(log[1], Ansi("5 antécédents importés"));
  // clang-format off
  ExpectStatusesFrom({Ansi("Importation des antécédents"),
                      Ansi("1 : antécédents du patient n°1  importés"),
                      Ansi("2 : antécédents du patient n°2  importés"),
                      Ansi("3 : antécédents du patient n°1  importés"),
                      Ansi("4 : antécédents du patient n°1  importés"),
                      Ansi("5 : antécédents du patient n°2  importés")});
  // clang-format on
  EXPECT_EQ(base().Counter("ANTECED"), 3);  // no row added
}

INSTANTIATE_TEST_SUITE_P(Bases, PatientsRun, QN_BASE_FLAVOURS);

}  // namespace
