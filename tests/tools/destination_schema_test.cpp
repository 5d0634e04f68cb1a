/*
 * Checks, without creating a base, that the destination schema, the generated settings texts and
 * the initial rows agree with each other and with what the run relies on. The schema tests look
 * tables and fields up by name and compare types, sizes and indexes. The settings tests write each
 * text to a temporary file and read it back with the program's SettingsFile, so they test the text
 * as a reader sees it. The content test holds the initial rows against the same schema, then the
 * counters against the rows.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <set>

#include "database/destination_schema.h"
#include "platform/ansi_text.h"
#include "platform/settings_file.h"
#include "tools/base/base_content.h"
#include "tools/base/base_settings_texts.h"

namespace {

using engine::FieldType;

// The fields that the run reads or writes, with the kind it relies on.
struct NamedField {
  const char* table;
  const char* field;
  FieldType type;
};
// Letter case counts in the field names: each is compared exactly with the schema's, which is why
// the LETTERS and CPBANKS fields are in mixed case here while most others are in capitals.
const NamedField kFieldsTheRunNames[] = {
    {"MEDECINS", "MEDECINS_ID", FieldType::Long},
    {"MEDECINS", "MEDECINS_COMPTABLE_ID", FieldType::Long},
    {"MEDECINS", "SYSTEM_FLAGS", FieldType::Alpha},
    {"MEDECINS", "FORCER_MODELE", FieldType::Logical},
    {"MEDECINS", "ACCESSTOSV", FieldType::Logical},
    {"MEDECINS", "DATE_EUROSTART", FieldType::Date},
    {"MEDECINS", "NOM", FieldType::Alpha},
    {"MEDECINS", "PRENOM", FieldType::Alpha},
    {"MEDECINS", "SPECIALISATION", FieldType::Alpha},
    {"MEDTRAIT", "MEDTRAIT_ID", FieldType::Long},
    {"MEDTRAIT", "ADRESSE", FieldType::Alpha},
    {"MEDTRAIT", "CP", FieldType::Alpha},
    {"MEDTRAIT", "TEL", FieldType::Alpha},
    {"MEDTRAIT", "TELBUREAU", FieldType::Alpha},
    {"MEDTRAIT", "FAX", FieldType::Alpha},
    {"MEDTRAIT", "PAYS", FieldType::Alpha},
    {"MEDTRAIT", "VILLE", FieldType::Alpha},
    {"MEDTRAIT", "SPECIALISATION", FieldType::Alpha},
    {"PATIENTS", "PATIENTS_ID", FieldType::Long},
    {"PATIENTS", "MEDECINS_ID", FieldType::Long},
    {"PATIENTS", "NE_LE", FieldType::Date},
    {"PATIENTS", "TITRE", FieldType::Short},
    {"PATIENTS", "SEXE", FieldType::Short},
    {"PATIENTS", "N_SS", FieldType::Alpha},
    {"PATIENTS", "CP", FieldType::Alpha},
    {"PATIENTS", "TELEPHONE", FieldType::Alpha},
    {"PATIENTS", "TELEPHONE_BUREAU", FieldType::Alpha},
    {"PATIENTS", "NOM_DE_L_ASSURE", FieldType::Alpha},
    {"PATIENTS", "AUTRES_INFORMATIONS", FieldType::Memo},
    {"PATIENTS", "N_OMON", FieldType::Alpha},
    {"PATMEDTR", "PATMEDTR_ID", FieldType::Long},
    {"PATMEDTR", "PATIENTS_ID", FieldType::Long},
    {"PATMEDTR", "MEDTRAIT_ID", FieldType::Long},
    {"ANTECED", "ANTECED_ID", FieldType::Long},
    {"ANTECED", "PATIENTS_ID", FieldType::Long},
    {"ANTECED", "PROFESSION_ACTUELLE", FieldType::Alpha},
    {"ANTECED", "AUTRES", FieldType::Memo},
    {"MOTCONSU", "MOTCONSU_ID", FieldType::Long},
    {"MOTCONSU", "PATIENTS_ID", FieldType::Long},
    {"MOTCONSU", "DATE_CONSULTATION", FieldType::Date},
    {"MOTCONSU", "MEDECINS_ID", FieldType::Long},
    {"MOTCONSU", "MOTIF_DE_CONSULTATION", FieldType::Memo},
    {"MOTCONSU", "AUTRES", FieldType::Memo},
    {"LETTERS", "Letters_ID", FieldType::Long},
    {"LETTERS", "Patients_ID", FieldType::Long},
    {"LETTERS", "Date_Consultation", FieldType::Date},
    {"LETTERS", "FileName", FieldType::Alpha},
    {"LETTERS", "Description", FieldType::Alpha},
    {"CPBANKS", "Medecins_ID", FieldType::Long},
    {"ID_VALUES", "KEY_NAME", FieldType::Alpha},
    {"ID_VALUES", "LAST_VALUE", FieldType::Long},
};

// Missing tables and fields stop the test, since the pointer is used right after. A wrong name or
// type is only recorded, so one run can report several of them.
TEST(DestinationSchema, HasEveryFieldTheRunNamesWithItsKind) {
  const auto tables = database::DestinationTables();
  for (const NamedField& named : kFieldsTheRunNames) {
    SCOPED_TRACE(std::string(named.table) + "." + named.field);
    const engine::TableSchema* table = database::FindTable(tables, named.table);
    ASSERT_NE(table, nullptr);
    const engine::FieldDef* field = database::FindField(*table, named.field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->name, named.field) << "letter case as the run writes it";
    EXPECT_EQ(field->type, named.type);
  }
  for (const std::string& marker : database::ParadoxMarkerTables())
    EXPECT_NE(database::FindTable(tables, marker), nullptr) << marker;
  for (const char* purged : {"IMAGES", "CPBANKS"}) EXPECT_NE(database::FindTable(tables, purged), nullptr);
}

TEST(DestinationSchema, TablesAreWellFormedForEveryDriver) {
  for (const engine::TableSchema& table : database::DestinationTables()) {
    SCOPED_TRACE(table.name);
    std::set<std::string> names;
    for (const engine::FieldDef& f : table.fields) {
      EXPECT_LE(f.name.size(), 31u) << f.name;
      // Names are put in capitals before they enter the set, so Patients_ID and PATIENTS_ID in one
      // table count as a duplicate. insert() gives false in second when the name is already there.
      EXPECT_TRUE(names.insert(platform::UpperAscii(f.name)).second) << "duplicate " << f.name;
      if (f.type == FieldType::Alpha) {
        EXPECT_TRUE(f.size >= 1 && f.size <= 255) << f.name;
      }
      if (f.type == FieldType::Memo) {
        EXPECT_TRUE(f.size >= 1 && f.size <= 240) << f.name;
      }
    }
    ASSERT_GE(table.keyFieldCount, 1);
    // A Long first field has to be the whole key and to be named after its table, as PATIENTS
    // gives PATIENTS_ID. A table whose first field has another type, such as the text KEY_NAME,
    // may have a wider key and is not held to that name.
    const engine::FieldDef& key = table.fields.front();
    if (key.type == FieldType::Long) {
      EXPECT_EQ(table.keyFieldCount, 1);
      EXPECT_TRUE(platform::EqualsIgnoreAsciiCase(key.name, table.name + "_ID")) << key.name;
    }
    // An index is a list of field names, and each name has to exist in the index's own table.
    for (const auto& index : table.searchIndexes)
      for (const std::string& field : index) EXPECT_NE(database::FindField(table, field), nullptr) << field;
  }
}

// The expected value is a list that holds one list, so a table passes only with a single search
// index, patient first and date second. A further index or the reverse order fails.
TEST(DestinationSchema, SearchIndexesOfTheTablesOpenedByPatientAndDate) {
  const auto tables = database::DestinationTables();
  const std::vector<std::string> byPatientAndDate = {"PATIENTS_ID", "DATE_CONSULTATION"};
  for (std::string_view name : {std::string_view("MOTCONSU"), database::kPrescriptionTable}) {
    const engine::TableSchema* table = database::FindTable(tables, name);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->searchIndexes, std::vector<std::vector<std::string>>{byPatientAndDate}) << name;
  }
}

TEST(DestinationSchema, OptionLeavesOutExactlyTheThreeOptionalPatientFields) {
  const auto full = database::DestinationTables({.optionalPatientFields = true});
  const auto lean = database::DestinationTables({.optionalPatientFields = false});
  // Both lookups have to find PATIENTS, since their results are dereferenced at once. The
  // references point into full and lean, which therefore stay alive as locals.
  const engine::TableSchema& withAll = *database::FindTable(full, "PATIENTS");
  const engine::TableSchema& without = *database::FindTable(lean, "PATIENTS");
  // The difference in number, together with the lookups below, shows that the three fields are the
  // only ones by which the number of fields changes.
  EXPECT_EQ(withAll.fields.size(), without.fields.size() + 3);
  for (const engine::FieldDef& optional : database::OptionalPatientFields()) {
    const engine::FieldDef* present = database::FindField(withAll, optional.name);
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(present->size, optional.size);
    EXPECT_EQ(database::FindField(without, optional.name), nullptr);
  }
  // Positions matter here as well as sizes: a reordering of OptionalPatientFields() fails these
  // lines even if the schema itself is unchanged.
  EXPECT_EQ(database::OptionalPatientFields()[0].name, "TELEPHONE_PORTABLE");
  EXPECT_EQ(database::OptionalPatientFields()[0].size, 19);
  EXPECT_EQ(database::OptionalPatientFields()[1].size, 50);
  EXPECT_EQ(database::OptionalPatientFields()[2].size, 9);
}

// Keys and values of one section of a settings text, read back by the
// program's own settings reader.
std::vector<std::pair<std::string, std::string>> SectionEntries(const std::string& text,
                                                                const std::string& section) {
  QTemporaryDir folder;
  const std::string path = folder.path().toStdString() + "/settings.ini";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before SettingsFile opens the same path. Binary mode keeps the line ends as the text has
  // them.
  std::ofstream(path, std::ios::binary) << text;
  platform::SettingsFile settings(path);
  std::vector<std::pair<std::string, std::string>> entries;
  // Entries keep the order in which SectionKeys gives the keys; the tests below depend on it when
  // they compare whole lists or look for the first match.
  for (const std::string& key : settings.SectionKeys(section))
    entries.emplace_back(key, settings.ReadString(section, key, ""));
  return entries;
}

// Looks at each line end from both sides: an LF needs a CR before it and a CR needs an LF after
// it. "a\r\nb" passes, "a\nb" fails at the LF and "a\r" fails at its end. A text without line ends
// passes.
bool HasCrLfLineEndsOnly(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
  }
  return true;
}

TEST(BaseSettingsTexts, EditorIniDescribesEveryDataTableAndNamesThePrescriptionTableFirst) {
  const std::string text = base::EditorIniText();
  EXPECT_TRUE(HasCrLfLineEndsOnly(text));
  const auto tables = database::DestinationTables();
  std::set<std::string> described, dataTables;
  std::string firstPrescriptionTable;
  for (const auto& [key, description] : SectionEntries(text, "DataBases")) {
    described.insert(key);
    // Only the first match is kept, whatever its letter case, so a second table with such a
    // description changes nothing unless it comes before the expected one.
    if (firstPrescriptionTable.empty() &&
        platform::UpperAscii(description).find("PRESCRIP") != std::string::npos)
      firstPrescriptionTable = key;
  }
  for (const engine::TableSchema& t : tables)
    if (t.name.starts_with("DATA")) dataTables.insert(t.name);
  // Comparing the sets catches both errors: a DATA table that the text leaves out, and a described
  // key that has no such table in the schema.
  EXPECT_EQ(described, dataTables);
  EXPECT_EQ(firstPrescriptionTable, database::kPrescriptionTable);
  const engine::TableSchema& prescriptions = *database::FindTable(tables, database::kPrescriptionTable);
  EXPECT_EQ(prescriptions.fields.front().name, std::string(database::kPrescriptionTable) + "_ID");
  for (const char* field : {"PATIENTS_ID", "DATE_CONSULTATION", "MOTCONSU_ID", "PRESCRIPTION", "AUTRES"})
    EXPECT_NE(database::FindField(prescriptions, field), nullptr) << field;
  // The prescription table keeps a Timestamp under this name, whereas DATE_CONSULTATION of
  // MOTCONSU is a Date.
  EXPECT_EQ(database::FindField(prescriptions, "DATE_CONSULTATION")->type, FieldType::Timestamp);
}

TEST(BaseSettingsTexts, GravotikVerGivesTheKindOfBase) {
  const std::string paradoxText = base::GravotikVerText({});
  EXPECT_TRUE(HasCrLfLineEndsOnly(paradoxText));
  EXPECT_EQ(SectionEntries(paradoxText, "DBKERNEL"),
            (std::vector<std::pair<std::string, std::string>>{{"DBType", "1"}}));
  // The lists are compared whole, so the order of the keys counts and a key beyond the expected
  // three would fail.
  const auto sql = SectionEntries(
      base::GravotikVerText({.sqlServer = true, .databaseName = "CABINET", .serverName = "SRV", .alias = ""}),
      "DBKERNEL");
  EXPECT_EQ(sql, (std::vector<std::pair<std::string, std::string>>{
                     {"DBType", "0"}, {"DatabaseName", "CABINET"}, {"ServerName", "SRV"}}));
  EXPECT_EQ(SectionEntries(paradoxText, "Troubles"),
            (std::vector<std::pair<std::string, std::string>>{{"InitBDESettings", "0"}}));
}

TEST(BaseContent, RowsFitTheirTablesAndKeepUserOneBankAccounts) {
  const auto tables = database::DestinationTables();
  int userOneAccounts = 0, otherAccounts = 0;
  for (const base::TableRows& content : base::InitialContent()) {
    SCOPED_TRACE(content.table);
    const engine::TableSchema* table = database::FindTable(tables, content.table);
    ASSERT_NE(table, nullptr);
    for (const auto& row : content.rows) {
      // Values and field names are matched by position, so a row of another width must stop the
      // test before the loop indexes content.fields.
      ASSERT_EQ(row.size(), content.fields.size());
      for (size_t i = 0; i < row.size(); ++i) {
        const engine::FieldDef* field = database::FindField(*table, content.fields[i]);
        ASSERT_NE(field, nullptr) << content.fields[i];
        // Only text that goes into an Alpha field is measured; numbers and text for other types
        // have no length to compare here.
        if (row[i].kind() == engine::Value::Kind::Text && field->type == FieldType::Alpha) {
          EXPECT_LE(row[i].text().size(), static_cast<size_t>(field->size)) << field->name;
        }
      }
      // The second value of a CPBANKS row is taken as its user: 1 adds to the first total, any
      // other number to the second. If the order of these columns changes, this index has to
      // follow.
      if (content.table == "CPBANKS") (row[1].integer() == 1 ? userOneAccounts : otherAccounts)++;
    }
  }
  EXPECT_EQ(userOneAccounts, 2);
  EXPECT_EQ(otherAccounts, 2);
  // Kept in a local because counters refers to its last element and the lambda reads it
  // afterwards.
  const auto content = base::InitialContent();
  const base::TableRows& counters = content.back();
  ASSERT_EQ(counters.table, "ID_VALUES");
  // A name without a row gives -1, so a missing counter cannot pass for one that stands at 0.
  auto counter = [&](const std::string& name) {
    for (const auto& row : counters.rows)
      if (row[0].text() == name) return row[1].integer();
    return int64_t{-1};
  };
  // The counter has to match the 2 + 2 accounts counted above.
  EXPECT_EQ(counter("CPBANKS"), 4);
  EXPECT_EQ(counter("MOTCONSU"), 0);
  EXPECT_EQ(counter(std::string(database::kPrescriptionTable)), 0);
}

}  // namespace
