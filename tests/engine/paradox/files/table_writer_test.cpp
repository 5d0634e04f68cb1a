// Tables written by ParadoxTable, read back by our reader and by pxlib,
// value for value.
#include <QDateTime>
#include <filesystem>

#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "tests/support/shared_dir.h"
#include "tests/support/pxlib_reader.h"
#include "tests/support/test_files.h"

namespace engine::paradox {
namespace {

using testing_support::ReadWithPxlib;
using testing_support::TempFolder;

// Each test makes a table in a temporary folder with ParadoxTable::Create, changes it, then
// compares what it holds with rows kept in memory, mostly both through ParadoxTable and through
// pxlib, so that a mistake shared by our writer and our reader still shows. Small builders supply
// schemas, rows and memo texts of a chosen length. Later tests cover what must be refused: bad
// values, a second writer, tables with secondary indexes. Tables are often written in an inner
// block, so that they are closed before the files are read again.
TableSchema EveryWritableType() {
  TableSchema schema;
  schema.name = "ALLTYPES";
  // clang-format off
  schema.fields = {{"NAME", FieldType::Alpha, 20},   {"SMALL", FieldType::Short, 0},
                   {"BIG", FieldType::Long, 0},      {"AMOUNT", FieldType::Number, 0},
                   {"PRICE", FieldType::Currency, 0}, {"FLAG", FieldType::Logical, 0},
                   {"DAY", FieldType::Date, 0},      {"HOUR", FieldType::Time, 0},
                   {"STAMP", FieldType::Timestamp, 0}, {"COUNTER", FieldType::AutoInc, 0},
                   {"NOTES", FieldType::Memo, 20}};
  // clang-format on
  return schema;
}

// Repeats the alphabet up to the length asked for, so that a lost, doubled or shifted piece of a
// memo changes the text: Memo(28) ends in "zab". Length 0 gives an empty string.
std::string Memo(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// Rows covering nulls, limits, accented text and memos of every storage
// size: empty, 1 byte, the leader (20), one more, 2 KiB, over 2 KiB, 100 KiB.
std::vector<std::vector<Value>> SampleRows() {
  std::vector<std::vector<Value>> rows;
  // Eleven default values, one per field of EveryWritableType, make a row that is null throughout.
  rows.push_back(std::vector<Value>(11));
  // Text is given in Windows-1252 bytes whatever the table's code page. The accented letters used
  // in these rows also exist in 437 and 850, so none is lost when they are converted.
  rows.push_back({Value::Text("Zo\xE9 \xE0 l'h\xF4pital"), Value::Integer(1), Value::Integer(-1),
                  Value::Float(3.25), Value::Float(99.99), Value::Logical(true), Value::Date(QDate(2024, 2, 29)),
                  Value::Time(QTime(10, 30, 15, 250)), Value::DateTime(QDateTime(QDate(2020, 2, 1), QTime(1, 0, 1))),
                  Value(), Value::Text("x")});
  // Upper limits: the name fills its 20 characters, both integers are the largest of their size,
  // and the memo is exactly as long as its leader. The counter of 1000 is given explicitly, so the
  // rows that follow must be numbered from 1001.
  rows.push_back({Value::Text("12345678901234567890"), Value::Integer(32767), Value::Integer(2147483647),
                  Value::Float(-1e300), Value::Float(0.0), Value::Logical(false), Value::Date(QDate(1, 1, 1)),
                  Value::Time(QTime(0, 0)), Value::DateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))),
                  Value::Integer(1000), Value::Text(Memo(20))});
  // The integers stop one above the lowest 16 and 32 bit values, because those two stand for a
  // blank and are refused (see RefusedValuesWriteNothing).
  rows.push_back({Value::Text("\xE7 \xFF \xC9 \xBD"), Value::Integer(-32767), Value::Integer(-2147483647),
                  Value::Float(-1234.5), Value::Float(-0.01), Value(), Value::Date(QDate(1899, 12, 30)), Value(),
                  Value(), Value(), Value::Text("ligne 1\r\nligne 2\r\n")});
  for (size_t length : {size_t{1}, size_t{21}, size_t{2048}, size_t{2049}, size_t{100 * 1024}}) {
    std::vector<Value> row(11);
    row[0] = Value::Text("memo " + std::to_string(length));
    // Field 10 is the memo; the fields between it and the name stay null, so these rows differ
    // only in name and memo length.
    row[10] = Value::Text(Memo(length));
    rows.push_back(row);
  }
  return rows;
}

// What reading gives back for a written row: null counters numbered in
// order from the table's counter, empty memos null.
std::vector<std::vector<Value>> Expected(std::vector<std::vector<Value>> rows) {
  // Follows the table's own counter: a null takes the next number, and a given value raises the
  // counter but never lowers it. For SampleRows this gives 1, 2, 1000, 1001, then 1002 to 1006.
  // The rows are taken by value, so the caller's copy keeps its nulls.
  int64_t counter = 0;
  for (auto& row : rows) {
    if (row[9].IsNull())
      row[9] = Value::Integer(++counter);
    else
      counter = std::max(counter, row[9].integer());
  }
  return rows;
}

// The two settings that vary between runs of the round trip; the file version stays at 7.
struct Format {
  int codePage;
  int blockSizeKiB;
};

class WriterRoundTrip : public ::testing::TestWithParam<Format> {};

TEST_P(WriterRoundTrip, EveryWritableTypeReadsBackAlikeInPxlibAndHere) {
  TempFolder folder;
  const std::string path = folder.File("ALLTYPES.DB");
  const auto rows = SampleRows();
  {
    // The inner block closes the table before it is opened again, so the checks below see what
    // reached the files and not what the writer still holds in memory.
    const auto table = ParadoxTable::Create(path, EveryWritableType(), {7, GetParam().codePage, GetParam().blockSizeKiB});
    for (const auto& row : rows) table->InsertRow(row);
  }
  const auto table = ParadoxTable::Open(path, ParadoxTable::Mode::ReadOnly);
  const auto expected = Expected(rows);
  // The counts are asserted, not just expected, because the loop below indexes both results by the
  // expected row number and would run past the end of a shorter one.
  ASSERT_EQ(table->RowCount(), static_cast<int64_t>(expected.size()));
  const auto pxlib = ReadWithPxlib(path, folder.File("ALLTYPES.MB"));
  ASSERT_EQ(pxlib.errors, "");
  ASSERT_EQ(pxlib.headerRecordCount, static_cast<int>(expected.size()));
  ASSERT_EQ(pxlib.rows.size(), expected.size());
  for (size_t r = 0; r < expected.size(); ++r) {
    std::vector<Value> ours, stored;
    table->ReadRow(static_cast<int64_t>(r), ours);
    // pxlib returns text in the table's code page, so it is compared with the stored row and not
    // with the decoded one. In a 437 table é is \x82 in both, while ReadRow gives \xE9.
    table->ReadStoredRow(static_cast<int64_t>(r), stored);
    for (size_t f = 0; f < expected[r].size(); ++f) {
      SCOPED_TRACE("row " + std::to_string(r) + " field " + std::to_string(f));
      EXPECT_EQ(ours[f], expected[r][f]);
      EXPECT_EQ(pxlib.rows[r][f], stored[f]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CodePagesAndBlockSizes, WriterRoundTrip,
                         ::testing::Values(Format{1252, 4}, Format{437, 1}, Format{437, 32}, Format{850, 2}));

TEST(TableWriter, TextIsStoredInTheTablesCodePage) {
  TempFolder folder;
  // NOTE has a leader of 1 byte, so its text is too long to stay in the record and the conversion
  // is checked for the .MB as well as for the .DB.
  TableSchema schema{"T", {{"NAME", FieldType::Alpha, 10}, {"NOTE", FieldType::Memo, 1}}, 0, {}};
  for (int codePage : {437, 1252}) {
    const std::string path = folder.File("T" + std::to_string(codePage) + ".DB");
    {
      const auto table = ParadoxTable::Create(path, schema, {7, codePage, 2});
      table->InsertRow({Value::Text("\xE9t\xE9"), Value::Text("caf\xE9 cr\xE8me")});
    }
    const auto pxlib = ReadWithPxlib(path, folder.File("T" + std::to_string(codePage) + ".MB"));
    ASSERT_EQ(pxlib.errors, "");
    ASSERT_EQ(pxlib.rows.size(), 1u);
    // The same characters have other bytes in 437: é is \x82 and è is \x8A, against \xE9 and \xE8
    // in 1252.
    if (codePage == 437) {
      EXPECT_EQ(pxlib.rows[0][0], Value::Text("\x82t\x82"));
      EXPECT_EQ(pxlib.rows[0][1], Value::Text("caf\x82 cr\x8Ame"));
    } else {
      EXPECT_EQ(pxlib.rows[0][0], Value::Text("\xE9t\xE9"));
      EXPECT_EQ(pxlib.rows[0][1], Value::Text("caf\xE9 cr\xE8me"));
    }
    std::vector<Value> row;
    // Whatever the stored bytes were, our reader must give back the text as it was passed in.
    ParadoxTable::Open(path, ParadoxTable::Mode::ReadOnly)->ReadRow(0, row);
    EXPECT_EQ(row[0], Value::Text("\xE9t\xE9"));
  }
}

TEST(TableWriter, OlderFileVersionsReadInPxlib) {
  TempFolder folder;
  struct Case {
    int version;
    std::vector<FieldDef> fields;
    std::vector<Value> row;
  };
  // Each version gets field types it can hold, and the texts are plain ASCII, so pxlib's undecoded
  // values can be compared with the row directly.
  const std::vector<Case> cases = {
      {3, {{"A", FieldType::Alpha, 5}, {"S", FieldType::Short, 0}, {"D", FieldType::Date, 0}, {"N", FieldType::Number, 0}},
       {Value::Text("abc"), Value::Integer(-5), Value::Date(QDate(1996, 5, 4)), Value::Float(2.5)}},
      {4, {{"A", FieldType::Alpha, 5}, {"M", FieldType::Memo, 5}, {"C", FieldType::Currency, 0}},
       {Value::Text("abc"), Value::Text(Memo(3000)), Value::Float(12.5)}},
      {5, {{"I", FieldType::Long, 0}, {"L", FieldType::Logical, 0}, {"T", FieldType::Time, 0}, {"M", FieldType::Memo, 5}},
       {Value::Integer(7), Value::Logical(true), Value::Time(QTime(8, 0)), Value::Text(Memo(100))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string name = "V" + std::to_string(c.version);
    {
      const auto table = ParadoxTable::Create(folder.File(name + ".DB"), {name, c.fields, 0, {}}, {c.version, 437, 2});
      EXPECT_EQ(table->Version(), c.version);
      table->InsertRow(c.row);
      // A second row, all null, checks that blanks are written properly in each version too.
      table->InsertRow(std::vector<Value>(c.fields.size()));
    }
    // The version 3 table has no memo field and so may have no .MB; pxlib is then given an empty
    // path.
    const std::string mb = std::filesystem::exists(folder.File(name + ".MB")) ? folder.File(name + ".MB") : "";
    const auto pxlib = ReadWithPxlib(folder.File(name + ".DB"), mb);
    ASSERT_EQ(pxlib.errors, "");
    ASSERT_EQ(pxlib.rows.size(), 2u);
    EXPECT_EQ(pxlib.rows[0], c.row);
    EXPECT_EQ(pxlib.rows[1], std::vector<Value>(c.fields.size()));
  }
  // A type newer than the version is refused at creation.
  EXPECT_THROW(ParadoxTable::Create(folder.File("OLD.DB"), {"OLD", {{"I", FieldType::Long, 0}}, 0, {}}, {4, 437, 2}),
               EngineError);
}


TableSchema NotesSchema() {
  return {"NOTES", {{"ID", FieldType::Long, 0}, {"TITLE", FieldType::Alpha, 10}, {"BODY", FieldType::Memo, 10}}, 0, {}};
}

// The body begins with the row's id, so a memo attached to the wrong record is noticed even when
// the lengths agree. A length of 0 gives a null body; otherwise the text is a little longer than
// asked: Note(7, 5000) has 5002 characters.
std::vector<Value> Note(int id, size_t bodyLength) {
  return {Value::Integer(id), Value::Text("n" + std::to_string(id)),
          bodyLength == 0 ? Value() : Value::Text(std::to_string(id) + ":" + Memo(bodyLength))};
}

// Reads by position from 0 to RowCount() - 1, which gives the rows in table order, ready to
// compare with a model.
std::vector<std::vector<Value>> AllRows(const ParadoxTable& table) {
  std::vector<std::vector<Value>> rows(table.RowCount());
  for (int64_t i = 0; i < table.RowCount(); ++i) table.ReadRow(i, rows[i]);
  return rows;
}

TEST(TableWriter, UpdatesAndDeletesKeepMemosAndBlockChainRight) {
  TempFolder folder;
  const std::string path = folder.File("NOTES.DB");
  std::vector<std::vector<Value>> model;
  {
    // Blocks of 1 KiB make 300 rows spread over 11 blocks, so that deletes have a real chain of
    // blocks to mend. Every change below is made to the table and to the model alike.
    const auto table = ParadoxTable::Create(path, NotesSchema(), {7, 1252, 1});
    for (int i = 0; i < 300; ++i) {
      // Lengths run from 0, a null body, to just under 5000, so memos of every storage size lie
      // side by side. The position returned must be i, since rows are added at the end.
      model.push_back(Note(i, (i * 37) % 5000));
      EXPECT_EQ(table->InsertRow(model.back()), i);
    }
    // Memos grow, shrink, move between the record and the .MB, or go.
    for (int i = 0; i < 300; i += 7) {
      model[i] = Note(i, (i * 53) % 3000);
      EXPECT_EQ(table->UpdateRow(i, model[i]), i);
    }
    model[5][1] = Value();
    table->UpdateRow(5, model[5]);
    // Goes downwards because a delete moves the rows after it: from 60 to 0, the positions still
    // to be visited keep their rows.
    for (int i = 60; i >= 0; i -= 3) {
      table->DeleteRow(i);
      model.erase(model.begin() + i);
    }
    // Whole blocks (29 records each) empty out, the first one included.
    for (int i = 0; i < 35; ++i) {
      table->DeleteRow(0);
      model.erase(model.begin());
    }
    // Position 100 stays the same while the rows behind it move up, so this takes 40 neighbouring
    // rows out of the middle.
    for (int i = 0; i < 40; ++i) {
      table->DeleteRow(100);
      model.erase(model.begin() + 100);
    }
    // The last block held 10 of the first 300 rows (300 - 10 x 29) and has room for 19 more. The
    // 30 rows added next need one more block, and the file keeps its size only if that is a freed
    // one.
    const auto sizeBeforeRefill = std::filesystem::file_size(path);
    for (int i = 300; i < 330; ++i) {
      model.push_back(Note(i, 2500));
      table->InsertRow(model.back());
    }
    EXPECT_EQ(std::filesystem::file_size(path), sizeBeforeRefill);  // freed blocks taken back
    EXPECT_EQ(AllRows(*table), model);
  }
  // Read again from the files, now that the writer is gone, to show that the result did not depend
  // on its state in memory.
  const auto reopened = ParadoxTable::Open(path, ParadoxTable::Mode::ReadOnly);
  EXPECT_EQ(AllRows(*reopened), model);
  const auto pxlib = ReadWithPxlib(path, folder.File("NOTES.MB"));
  ASSERT_EQ(pxlib.errors, "");
  ASSERT_EQ(pxlib.rows.size(), model.size());
  for (size_t r = 0; r < model.size(); ++r) EXPECT_EQ(pxlib.rows[r], model[r]) << r;
}

TEST(TableWriter, FreedMemoSpaceIsReused) {
  TempFolder folder;
  const std::string path = folder.File("NOTES.DB");
  const auto table = ParadoxTable::Create(path, NotesSchema(), {7, 437, 4});
  for (int i = 0; i < 20; ++i) table->InsertRow(Note(i, 100));
  const auto sizeAfterFill = std::filesystem::file_size(folder.File("NOTES.MB"));
  for (int round = 0; round < 500; ++round) {
    // Twenty is even, so a row always meets rounds of the same parity: even rows keep getting
    // bodies of over 3000 characters, odd rows bodies of 100 to 600.
    const int row = round % 20;
    table->UpdateRow(row, Note(row, round % 2 == 0 ? 3000 + round : 100 + round));
  }
  // Allows one 4 KiB block of growth per row, 80 KiB in all. The 250 long bodies alone come to
  // more than 750,000 bytes, so without reuse the file would pass this limit many times over.
  EXPECT_LE(std::filesystem::file_size(folder.File("NOTES.MB")), sizeAfterFill + 20 * 4096);
  // The table is still open here, so pxlib sees these rows only if each write has already reached
  // the files.
  const auto pxlib = ReadWithPxlib(path, folder.File("NOTES.MB"));
  EXPECT_EQ(pxlib.errors, "");
  EXPECT_EQ(pxlib.rows, AllRows(*table));
}

TEST(TableWriter, EmptyLeavesFilesThatReadAsEmptyAndTakeNewRows) {
  TempFolder folder;
  const std::string path = folder.File("NOTES.DB");
  const auto table = ParadoxTable::Create(path, NotesSchema(), {7, 437, 2});
  for (int i = 0; i < 100; ++i) table->InsertRow(Note(i, 3000));
  table->Empty();
  EXPECT_EQ(table->RowCount(), 0);
  // The exact sizes show that both files are cut back, not just that the record count is set to 0.
  EXPECT_EQ(std::filesystem::file_size(path), 2048u);
  EXPECT_EQ(std::filesystem::file_size(folder.File("NOTES.MB")), 4096u);
  EXPECT_EQ(ReadWithPxlib(path).rows.size(), 0u);
  // A row with a long memo must fit into the shortened files, which fails if either still refers
  // to blocks that were cut off.
  table->InsertRow(Note(7, 5000));
  const auto pxlib = ReadWithPxlib(path, folder.File("NOTES.MB"));
  EXPECT_EQ(pxlib.errors, "");
  EXPECT_EQ(pxlib.rows, std::vector<std::vector<Value>>{Note(7, 5000)});
}

TEST(TableWriter, RefusedValuesWriteNothing) {
  TempFolder folder;
  const std::string path = folder.File("T.DB");
  TableSchema schema{"T",
                     {{"NAME", FieldType::Alpha, 5}, {"S", FieldType::Short, 0}, {"I", FieldType::Long, 0},
                      {"D", FieldType::Date, 0}, {"M", FieldType::Memo, 5}},
                     0,
                     {}};
  const auto table = ParadoxTable::Create(path, schema, {7, 1252, 2});
  table->InsertRow({Value::Text("ok"), Value::Integer(1), Value(), Value(), Value::Text(Memo(5000))});
  const auto dbSize = std::filesystem::file_size(path);
  const auto mbSize = std::filesystem::file_size(folder.File("T.MB"));
  // The first row joins a name that is too long to a valid 5000 character memo: if the memo were
  // stored before the name was checked, the .MB would grow. The others have integers out of range,
  // a value of the wrong type, or too few values.
  const std::vector<std::vector<Value>> refused = {
      {Value::Text("trop long"), Value(), Value(), Value(), Value::Text(Memo(5000))},
      {Value(), Value::Integer(-32768), Value(), Value(), Value()},  // stored as blank
      {Value(), Value::Integer(40000), Value(), Value(), Value()},
      {Value(), Value(), Value::Integer(-2147483648LL), Value(), Value()},
      {Value(), Value(), Value::Text("12"), Value(), Value()},
      {Value(), Value(), Value(), Value::Integer(3), Value()},
      {Value(), Value(), Value(), Value()},  // one value short
  };
  for (const auto& row : refused) {
    EXPECT_THROW(table->InsertRow(row), EngineError);
    // Row 0 exists, so it is the values that are refused here. The row must come out unchanged.
    EXPECT_THROW(table->UpdateRow(0, row), EngineError);
  }
  EXPECT_THROW(table->UpdateRow(1, refused[1]), EngineError);
  EXPECT_THROW(table->DeleteRow(-1), EngineError);
  EXPECT_EQ(table->RowCount(), 1);
  EXPECT_EQ(std::filesystem::file_size(path), dbSize);
  EXPECT_EQ(std::filesystem::file_size(folder.File("T.MB")), mbSize);
  std::vector<Value> row;
  table->ReadRow(0, row);
  EXPECT_EQ(row[0], Value::Text("ok"));
}

TEST(TableWriter, OneWriterPerTable) {
  TempFolder folder;
  const std::string path = folder.File("LOCKED.DB");
  auto writer = ParadoxTable::Create(path, NotesSchema(), {});
  // Caught by hand rather than with EXPECT_THROW, because the error's code and the file name in
  // its message are checked too.
  try {
    ParadoxTable::Open(path, ParadoxTable::Mode::ReadWrite);
    ADD_FAILURE() << "second writer admitted";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code(), EngineErrorCode::TableLocked);
    EXPECT_NE(std::string(error.what()).find("LOCKED.DB"), std::string::npos);
  }
  // A reader is admitted beside the writer, but may not write.
  const auto reader = ParadoxTable::Open(path, ParadoxTable::Mode::ReadOnly);
  EXPECT_THROW(reader->InsertRow(Note(1, 0)), EngineError);
  // Destroying the writer gives up its lock. The table opened on the next line is a temporary, so
  // its lock is gone again by the end of that statement.
  writer.reset();
  EXPECT_NO_THROW(ParadoxTable::Open(path, ParadoxTable::Mode::ReadWrite));
  // Create refuses a path where a table already exists rather than overwriting it.
  EXPECT_THROW(ParadoxTable::Create(path, NotesSchema(), {}), EngineError);
}

TEST(TableWriter, TablesWithSecondaryIndexesAreReadButNotWritten) {
  const std::string samples = testing_support::SharedDirOrSkip("paradox-samples");
  // The helper cannot end this test from within, so an empty path has to be met with a return.
  if (samples.empty()) return;
  TempFolder folder;
  // Works on copies, since index files are removed further down and the samples are shared.
  for (const char* name : {"C.DB", "C.PX", "C.X02", "C.Y02", "C.X03", "C.Y03"})
    std::filesystem::copy_file(samples + "/joins/" + name, folder.File(name));
  const std::string path = folder.File("C.DB");
  const auto before = testing_support::ReadBytes(path);
  // Opening for writing succeeds; only the writes themselves are refused, so such a table can
  // still be read in this mode.
  const auto table = ParadoxTable::Open(path, ParadoxTable::Mode::ReadWrite);
  EXPECT_TRUE(table->HasSecondaryIndexes());
  EXPECT_EQ(table->RowCount(), 3);
  try {
    table->InsertRow({Value::Integer(9), Value::Integer(9), Value::Integer(9)});
    ADD_FAILURE() << "written";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code(), EngineErrorCode::Unsupported);
    EXPECT_NE(std::string(error.what()).find("C.DB"), std::string::npos);
  }
  EXPECT_THROW(table->Empty(), EngineError);
  EXPECT_THROW(table->AddField({"X", FieldType::Alpha, 5}), EngineError);
  // A reader is told the refusal before any write, and without the index
  // files the table may be written.
  const auto reader = ParadoxTable::Open(path, ParadoxTable::Mode::ReadOnly);
  EXPECT_THROW(reader->RequireWritable(), EngineError);
  EXPECT_EQ(testing_support::ReadBytes(path), before);
  // C.PX stays, so only the secondary index files stand in the way. The reader opened earlier then
  // accepts, which shows that RequireWritable looks at the folder at each call and does not judge
  // by the mode.
  for (const char* name : {"C.X02", "C.Y02", "C.X03", "C.Y03"}) std::filesystem::remove(folder.File(name));
  EXPECT_NO_THROW(reader->RequireWritable());
}

TEST(TableWriter, PathsReachTheFileSystemAsTheyAre) {
  TempFolder folder;
  // The literal is split because a hex escape takes every hex digit that follows: the "e" of "es"
  // would otherwise become part of \xA9.
  const std::string utf8Folder = folder.Path() +
                                 "/Donn\xC3\xA9"
                                 "es-\xC5\x91";  // "Données-ő"
  std::filesystem::create_directory(utf8Folder);
  const std::string path = utf8Folder + "/D\xC3\x89PART.DB";
  {
    const auto table = ParadoxTable::Create(path, NotesSchema(), {});
    table->InsertRow(Note(1, 3000));
    // Adds a field to a table that already has a row and a memo. The names of both files are
    // checked afterwards, so they must survive this step as well.
    table->AddField({"EXTRA", FieldType::Short, 0});
  }
  EXPECT_TRUE(std::filesystem::exists(utf8Folder + "/D\xC3\x89PART.DB"));
  EXPECT_TRUE(std::filesystem::exists(utf8Folder + "/D\xC3\x89PART.MB"));
  const auto table = ParadoxTable::Open(path, ParadoxTable::Mode::ReadOnly);
  EXPECT_EQ(table->FileName(), "D\xC3\x89PART.DB");
  const auto rows = AllRows(*table);
  ASSERT_EQ(rows.size(), 1u);
  // The row now has four values, so only the first three are compared with the note; the added
  // field must be null.
  EXPECT_EQ(std::vector<Value>(rows[0].begin(), rows[0].begin() + 3), Note(1, 3000));
  EXPECT_TRUE(rows[0][3].IsNull());
}

}  // namespace
}  // namespace engine::paradox
