// Adding fields to a table of a live base of each flavour.
#include "database/table_restructer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/query.h"
#include "engine/table.h"
#include "platform/files.h"
#include "tests/support/base_test.h"
#include "tests/support/pxlib_reader.h"

namespace database {
namespace {

using engine::FieldType;
using testing_support::Flavour;

// Keeps the order of the definitions, so comparing the result checks the position of the fields as
// well as their names.
std::vector<std::string> FieldNames(const std::vector<engine::FieldDef>& fields) {
  std::vector<std::string> names;
  for (const engine::FieldDef& field : fields) names.push_back(field.name);
  return names;
}

// Every test on this fixture starts from a PATIENTS table with three fields and two posted rows,
// closed again so that the test opens it through its own objects.
class TableRestructerTest : public testing_support::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    // A skip or a fatal failure inside the base class only returns from that function. Without
    // this test the set-up would go on to use a connection that may never have been made.
    if (IsSkipped() || HasFatalFailure()) return;
    connection().CreateTable({"PATIENTS",
                              {{"PATIENTS_ID", FieldType::Long, 0},
                               {"NOM", FieldType::Alpha, 40},
                               {"NAISSANCE", FieldType::Date, 0}},
                              1,
                              {}});
    engine::Table table;
    table.SetDatabase(&db());
    table.SetTableName("PATIENTS");
    table.Open();
    // The dates follow from the id: row 1 gets 11 January 1951 and row 2 gets 12 February 1952.
    // The second name carries a byte beyond ASCII, so comparing the rows also covers accented
    // text.
    for (const auto& [id, name] : {std::pair{1, "DUPONT"}, std::pair{2, "L\xC9GER"}}) {
      table.Append();
      table.FieldByName("PATIENTS_ID").SetInteger(id);
      table.FieldByName("NOM").SetString(name);
      table.FieldByName("NAISSANCE").SetDate(QDate(1950 + id, id, 10 + id));
      table.Post();
    }
    table.Close();
  }

  // The patients stage's protocol: fresh objects for each field.
  void AddField(const std::string& fieldName, int size) {
    TTableRestructer restructer;
    engine::Table restructTable;
    restructTable.SetDatabase(&db());
    // The table object has only its database here; the table name travels as an argument.
    AddFieldToTable(restructer, restructTable, "PATIENTS", fieldName, size);
    // Holds whether a field was added or was already there, since both kinds of test come through
    // this helper.
    EXPECT_FALSE(restructTable.Active());
  }

  // Writes each row as its values joined by bars, with "null" for a missing value, so that a null
  // differs from an empty text. The query has no ORDER BY, so the rows are sorted here to make the
  // result the same on each flavour.
  std::vector<std::string> RowsAsText() {
    engine::Query query;
    query.SetDatabase(&db());
    query.SetSql("SELECT * FROM PATIENTS");
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (int i = 0; i < query.FieldCount(); ++i) {
        row += (i ? "|" : "") + (query.FieldAt(i).IsNull() ? "null" : query.FieldAt(i).AsString());
      }
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

TEST_P(TableRestructerTest, NewTextFieldsComeLastAndRowsKeepTheirValues) {
  // Taken before the change, because the later checks derive the expected rows from it.
  const std::vector<std::string> before = RowsAsText();
  AddField("TELEPHONE_PORTABLE", 19);
  AddField("NOM_DE_JEUNE_FILLE", 50);

  // Read again through the connection, so the check concerns the table as it is stored and not the
  // objects that changed it.
  const std::vector<engine::FieldDef> fields = connection().TableFields("PATIENTS");
  EXPECT_EQ(FieldNames(fields), (std::vector<std::string>{"PATIENTS_ID", "NOM", "NAISSANCE",
                                                          "TELEPHONE_PORTABLE", "NOM_DE_JEUNE_FILLE"}));
  EXPECT_EQ(fields[3].type, FieldType::Alpha);
  EXPECT_EQ(fields[3].size, 19);
  EXPECT_EQ(fields[4].size, 50);

  const std::vector<std::string> after = RowsAsText();
  ASSERT_EQ(after.size(), before.size());
  // Rows can be compared by position because the sort depends on the leading id: "1|" stays before
  // "2|" once the same suffix is added to both.
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i] + "|null|null");

  // The new field takes values like the others.
  engine::Table table;
  table.SetDatabase(&db());
  table.SetTableName("PATIENTS");
  // FindKey matches its values against these fields, so they are set before the search.
  table.SetIndexFieldNames("PATIENTS_ID");
  table.Open();
  ASSERT_TRUE(table.FindKey({engine::Value::Integer(2)}));
  table.Edit();
  table.FieldByName("TELEPHONE_PORTABLE").SetString("06.12.34.56.78");
  table.Post();
  table.Close();
  // Row 2 sorts second, hence index 1. Only the first new field is filled, and the other still
  // reads as null.
  EXPECT_EQ(RowsAsText()[1], before[1] + "|06.12.34.56.78|null");
}

// NOM and NAISSANCE are stored in capitals, so a comparison sensitive to case would have added two
// more fields. Only the names are checked afterwards.
TEST_P(TableRestructerTest, FieldAlreadyThereInAnyCaseChangesNothing) {
  AddField("nom", 10);
  AddField("Naissance", 10);
  EXPECT_EQ(FieldNames(connection().TableFields("PATIENTS")),
            (std::vector<std::string>{"PATIENTS_ID", "NOM", "NAISSANCE"}));
}

// Follows the list through a whole cycle. SetTable opens the table and lists its fields as copies
// numbered from 1, AddField appends an entry marked as an addition with number 0, and Restructure
// closes the table without clearing the list.
TEST_P(TableRestructerTest, RestructurerLoadsTheTableFieldsAndKeepsItsListAfterwards) {
  engine::Table table;
  table.SetDatabase(&db());
  table.SetTableName("PATIENTS");
  TTableRestructer restructer;
  restructer.SetTable(&table);
  EXPECT_TRUE(table.Active());
  ASSERT_EQ(restructer.FieldList().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(restructer.FieldList()[i].Operation, CROpType::crCOPY);
    EXPECT_EQ(restructer.FieldList()[i].FieldNumber, i + 1);
  }
  restructer.AddField("ANCIEN_NUMERO_DE_DOSSIER", FieldType::Alpha, 9, 0);
  restructer.Restructure();
  EXPECT_FALSE(table.Active());
  ASSERT_EQ(restructer.FieldList().Count(), 4);
  EXPECT_EQ(restructer.FieldList()[3].Operation, CROpType::crADD);
  EXPECT_EQ(restructer.FieldList()[3].FieldNumber, 0);

  // Assigning the table again reloads the list from the rebuilt table.
  restructer.SetTable(&table);
  // Still four entries, but the last is now a copy: the added field is read as an ordinary field
  // of the table.
  ASSERT_EQ(restructer.FieldList().Count(), 4);
  EXPECT_EQ(restructer.FieldList()[3].Desc.name, "ANCIEN_NUMERO_DE_DOSSIER");
  EXPECT_EQ(restructer.FieldList()[3].Operation, CROpType::crCOPY);
  table.Close();
}

TEST_P(TableRestructerTest, TableHasFieldFoldsOnlyTheLettersAToZ) {
  engine::Table table;
  table.SetDatabase(&db());
  table.SetTableName("PATIENTS");
  // A false result on a closed table does not mean that the field is missing. The table has to be
  // open before the answer can be used to decide on an addition.
  EXPECT_FALSE(TableHasField(table, "NOM"));  // closed: no field definitions
  table.Open();
  EXPECT_TRUE(TableHasField(table, "nom"));
  EXPECT_TRUE(TableHasField(table, "Patients_Id"));
  EXPECT_FALSE(TableHasField(table, "TELEPHONE_PORTABLE"));
  table.Close();
}

INSTANTIATE_TEST_SUITE_P(Flavours, TableRestructerTest, QN_BASE_FLAVOURS);

// The bytes C9 and E9 are the capital and small forms of the same accented letter in the Windows
// Western code page. The first lookup differs from the stored name only in plain letters and
// succeeds; the second differs only in that byte and fails.
TEST(TableHasField, AccentedLettersAreComparedAsTheyAre) {
  testing_support::TestBase base(Flavour::Paradox);
  base.Database().connection().CreateTable({"ETAT", {{"\xC9TAT_CIVIL", FieldType::Alpha, 10}}, 0, {}});
  engine::Table table;
  table.SetDatabase(&base.Database());
  table.SetTableName("ETAT");
  table.Open();
  EXPECT_TRUE(TableHasField(table, "\xC9tat_civil"));
  EXPECT_FALSE(TableHasField(table, "\xE9TAT_CIVIL"));
  table.Close();
}

// The name of 40 letters comes back with 31, so a longer name is cut without an error. Two long
// names that share their first 31 characters would end up the same.
TEST(TTableRestructer, CreateFieldDescribesANewTextField) {
  const auto field = TTableRestructer::CreateField(std::string(40, 'X'), FieldType::Alpha, 19, 0);
  EXPECT_EQ(field->Operation, CROpType::crADD);
  EXPECT_EQ(field->FieldNumber, 0);
  EXPECT_EQ(field->Desc.name, std::string(31, 'X'));
  EXPECT_EQ(field->Desc.type, FieldType::Alpha);
  EXPECT_EQ(field->Desc.size, 19);
}

}  // namespace
}  // namespace database

namespace database {
namespace {

// The rebuilt table files, read back by an independent reader.
TEST(TableRestructerOnParadox, RebuiltTableReadsBackWithAnotherReader) {
  // Unlike the fixture's tables, this base is always Paradox, because the test opens the table's
  // files directly.
  testing_support::TestBase base(Flavour::Paradox);
  base.Database().connection().CreateTable(
      {"PATIENTS", {{"PATIENTS_ID", FieldType::Long, 0}, {"NOM", FieldType::Alpha, 40}}, 1, {}});
  engine::Table table;
  table.SetDatabase(&base.Database());
  table.SetTableName("PATIENTS");
  table.Open();
  for (int id = 1; id <= 300; ++id) {
    table.Append();
    table.FieldByName("PATIENTS_ID").SetInteger(id);
    table.FieldByName("NOM").SetString("PATIENT " + std::to_string(id));
    table.Post();
  }
  // Closed before the restructuring, which is given this same table object.
  table.Close();

  TTableRestructer restructer;
  AddFieldToTable(restructer, table, "PATIENTS", "TELEPHONE_PORTABLE", 19);

  const auto db = platform::FindFileIgnoringCase(base.Folder(), "PATIENTS.DB");
  const auto px = platform::FindFileIgnoringCase(base.Folder(), "PATIENTS.PX");
  // Stops the test before the two results are dereferenced if either file was not found.
  ASSERT_TRUE(db && px);
  const auto read = testing_support::ReadWithPxlib(*db, {}, *px);
  EXPECT_EQ(read.errors, "");
  EXPECT_EQ(read.fieldNames, (std::vector<std::string>{"PATIENTS_ID", "NOM", "TELEPHONE_PORTABLE"}));
  ASSERT_EQ(read.rows.size(), 300u);
  // Index 299 is the last of the 300 rows, so a rebuild that lost or shifted rows would show here.
  // Its old values must be intact and the new field null.
  EXPECT_EQ(read.rows[299][0], engine::Value::Integer(300));
  EXPECT_EQ(read.rows[299][1], engine::Value::Text("PATIENT 300"));
  EXPECT_TRUE(read.rows[299][2].IsNull());
}

}  // namespace
}  // namespace database
