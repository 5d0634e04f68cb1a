// Adding a field rewrites the table into new files that replace the old
// ones whole: every row and value stays, the new field is null.
#include <filesystem>
#include <sstream>

#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/paradox/files/table_dump.h"
#include "tests/support/shared_dir.h"
#include "tests/support/pxlib_reader.h"
#include "tests/support/test_files.h"

namespace engine::paradox {
namespace {

using testing_support::ReadBytes;
using testing_support::ReadWithPxlib;
using testing_support::TempFolder;

TableSchema PatientsSchema() {
  return {"PATIENTS",
          {{"PATIENTS_ID", FieldType::Long, 0}, {"NOM", FieldType::Alpha, 30}, {"NOTES", FieldType::Memo, 10}},
          1,
          {}};
}

// Odd ids get a memo of id * 13 % 3000 characters, even ids a null one: 7 gives 91 characters, 14
// gives null. An odd id never gives length 0, since an odd product is no multiple of 3000, so
// empty text and null are not confused here.
std::vector<Value> Patient(int id) {
  return {Value::Integer(id), Value::Text("Patient " + std::to_string(id)),
          id % 2 ? Value::Text(std::string(static_cast<size_t>(id * 13 % 3000), 'n')) : Value()};
}

// The files of the folder, without the journal that a writer keeps while
// it has a table open (write_journal.h); AllFolderFiles with it.
std::vector<std::string> AllFolderFiles(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// For checks made while a table is still open, when the writer's journal may lie beside it.
// Anything else left behind, such as a file of an unfinished rewrite, still shows up.
std::vector<std::string> FolderFiles(const TempFolder& folder) {
  std::vector<std::string> names = AllFolderFiles(folder);
  std::erase_if(names, [](const std::string& name) { return name.ends_with(".qnj"); });
  return names;
}

TEST(AddField, KeepsEveryRowAndAppendsANullField) {
  TempFolder folder;
  const std::string path = folder.File("PATIENTS.DB");
  auto table = ParadoxTable::Create(path, PatientsSchema(), {7, 437, 1});
  // Keys go in from 3500 down to 7, so each row lands before all the earlier ones, and key 7 ends
  // up at position 0.
  for (int id = 500; id > 0; --id) table->InsertRow(Patient(id * 7));
  // DeleteRow takes a position, not a key, and the rows after it move up each time. Positions 1,
  // 2, 3 therefore remove the rows that first stood at 1, 3, 5, that is keys 14, 28, 42 and so on
  // up to 826; 441 rows stay.
  for (int id = 1; id < 60; ++id) table->DeleteRow(id);  // holes, freed blocks

  std::vector<std::vector<Value>> before(table->RowCount());
  for (int64_t i = 0; i < table->RowCount(); ++i) table->ReadRow(i, before[i]);
  // Two additions in a row on the same open object: the second has to work from the files that the
  // first one put in place.
  table->AddField({"TELEPHONE_PORTABLE", FieldType::Alpha, 19});
  table->AddField({"VU_LE", FieldType::Date, 0});

  ASSERT_EQ(table->Fields().size(), 5u);
  EXPECT_EQ(table->Fields()[3].name, "TELEPHONE_PORTABLE");
  EXPECT_EQ(table->Fields()[3].size, 19);
  EXPECT_EQ(table->Fields()[4].type, FieldType::Date);
  EXPECT_EQ(FolderFiles(folder), (std::vector<std::string>{"PATIENTS.DB", "PATIENTS.MB", "PATIENTS.PX"}));
  ASSERT_EQ(table->RowCount(), static_cast<int64_t>(before.size()));
  std::vector<Value> row;
  for (size_t i = 0; i < before.size(); ++i) {
    table->ReadRow(static_cast<int64_t>(i), row);
    auto expected = before[i];
    // Growing the row to five fields adds default Values, which are null: just what both new
    // fields must read as.
    expected.resize(5);
    EXPECT_EQ(row, expected) << i;
  }
  // The new field takes values; the table stays keyed and consistent.
  row = Patient(7);
  row.resize(5);
  row[3] = Value::Text("06 12 34 56 78");
  // Row 0 holds key 7 and the new values keep that key, so the row must stay at position 0.
  EXPECT_EQ(table->UpdateRow(0, row), 0);
  // Key 1 sorts before 7, so this row becomes the first and every older row moves down by one.
  table->InsertRow({Value::Integer(1), Value::Text("premier"), Value(), Value(), Value::Date(QDate(2024, 1, 2))});
  // Closing the table comes before the full listing, which counts the journal too, and before
  // another library reads the files.
  table.reset();
  EXPECT_EQ(AllFolderFiles(folder), (std::vector<std::string>{"PATIENTS.DB", "PATIENTS.MB", "PATIENTS.PX"}));

  const auto pxlib = ReadWithPxlib(path, folder.File("PATIENTS.MB"), folder.File("PATIENTS.PX"));
  ASSERT_EQ(pxlib.errors, "");
  ASSERT_EQ(pxlib.rows.size(), before.size() + 1);
  EXPECT_EQ(pxlib.rows[0][4], Value::Date(QDate(2024, 1, 2)));
  EXPECT_EQ(pxlib.rows[1][3], Value::Text("06 12 34 56 78"));
  EXPECT_EQ(pxlib.fieldNames.back(), "VU_LE");
  // The row inserted in front shifts the positions: row i here is row i - 1 of the earlier
  // reading. Comparing the memos shows that each row still points at its own text after two
  // rewrites.
  for (size_t i = 2; i < pxlib.rows.size(); ++i) EXPECT_EQ(pxlib.rows[i][2], before[i - 1][2]) << i;
}

TEST(AddField, ARefusedFieldChangesNothing) {
  TempFolder folder;
  const std::string path = folder.File("OLD.DB");
  // The table is created as version 4, which is what makes the Long field below a refused one.
  const auto table = ParadoxTable::Create(path, {"OLD", {{"NOM", FieldType::Alpha, 200}}, 0, {}}, {4, 437, 1});
  table->InsertRow({Value::Text("a")});
  const std::string original = ReadBytes(path);
  const std::vector<FieldDef> refused = {
      {"nom", FieldType::Alpha, 10},          // the name is taken, in another case
      {"COMPTEUR", FieldType::Long, 0},       // no Long fields before version 5
      {"TEXTE", FieldType::Alpha, 0},         // no size
      {"TROP_LONG_NOM_DE_CHAMP_ICI", FieldType::Alpha, 5},
  };
  for (const FieldDef& field : refused) EXPECT_THROW(table->AddField(field), EngineError) << field.name;
  // Comparing the bytes of the file, not only the field list, shows that a refusal comes before
  // anything is written to it.
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_EQ(table->Fields().size(), 1u);
  // A record that would no longer fit in a block is refused too.
  for (int i = 0; i < 3; ++i) table->AddField({"A" + std::to_string(i), FieldType::Alpha, 255});
  const std::string grown = ReadBytes(path);
  EXPECT_THROW(table->AddField({"B", FieldType::Alpha, 255}), EngineError);
  EXPECT_EQ(ReadBytes(path), grown);
  // With no key and no memo field the table is a single file, so any other name here would be a
  // leftover of a refused or finished rewrite.
  EXPECT_EQ(FolderFiles(folder), std::vector<std::string>{"OLD.DB"});
}

TEST(AddField, TheRewrittenTableStaysLocked) {
  TempFolder folder;
  const std::string path = folder.File("PATIENTS.DB");
  auto table = ParadoxTable::Create(path, PatientsSchema(), {});
  table->InsertRow(Patient(3));
  table->AddField({"AGE", FieldType::Short, 0});
  // The first object is still open here. Since AddField replaced the file, a lock held only on the
  // old one would let this second writer in.
  EXPECT_THROW(ParadoxTable::Open(path, ParadoxTable::Mode::ReadWrite), EngineError);
  table.reset();
  EXPECT_EQ(ParadoxTable::Open(path, ParadoxTable::Mode::ReadWrite)->Fields().size(), 4u);
}

TEST(AddField, ARealTableDumpsAsBeforeWithTheNewColumn) {
  const std::string samples = testing_support::SharedDirOrSkip("paradox-samples");
  if (samples.empty()) return;
  TempFolder folder;
  // The rewrite works on copies, so the shared samples stay as they are; the memo and index files
  // must come along with the .DB.
  for (const char* name : {"HERCULES.DB", "HERCULES.MB", "HERCULES.PX"})
    std::filesystem::copy_file(samples + "/db/" + name, folder.File(name));
  // The opened table is a temporary that is destroyed at the end of this statement, so the writer
  // is closed before the dump opens the file.
  ParadoxTable::Open(folder.File("HERCULES.DB"), ParadoxTable::Mode::ReadWrite)
      ->AddField({"EXTRA", FieldType::Alpha, 12});
  std::ostringstream dump;
  DumpTable(folder.File("HERCULES.DB"), true, dump);
  std::istringstream expected(ReadBytes(samples + "/expected/db_HERCULES.DB.tsv"));
  std::istringstream actual(dump.str());
  std::string want, got;
  std::getline(expected, want);
  std::getline(actual, got);
  EXPECT_EQ(got, want + "\tEXTRA:1:12");
  while (std::getline(expected, want)) {
    ASSERT_TRUE(std::getline(actual, got));
    // The "#records" line carries only the row count and stays the same; every other line after
    // the header is a row and gains one null column, written \N.
    EXPECT_EQ(got, want + (want.rfind("#records", 0) == 0 ? "" : "\t\\N"));
  }
  const auto pxlib = ReadWithPxlib(folder.File("HERCULES.DB"), folder.File("HERCULES.MB"), folder.File("HERCULES.PX"));
  EXPECT_EQ(pxlib.errors, "");
  EXPECT_EQ(pxlib.rows.size(), 20u);
}

}  // namespace
}  // namespace engine::paradox
