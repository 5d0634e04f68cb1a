// Writes the seed corpus of fuzz_paradox_reader: a few small tables made by
// the engine itself (each file version and code page, keyed or not, every
// field type it writes, memos kept in the row and in the .MB), each as one
// input: a 2-byte little-endian length n, n bytes of .DB, the bytes of .MB.
//
//   make_paradox_seeds SCRATCH_DIR tools/fuzz/corpus/paradox_reader
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/paradox/files/paradox_table.h"

namespace {

using engine::FieldType;
using engine::Value;
using engine::paradox::CreateOptions;
using engine::paradox::ParadoxTable;

// The name is used both for the scratch folder and for the corpus file, so it must be unique: a
// second seed of the same name would replace the first one's input. Each row gives its values in
// the order of the schema's fields, with Value() where the row has none.
struct Seed {
  std::string name;
  engine::TableSchema schema;
  CreateOptions options;
  std::vector<std::vector<Value>> rows;
};

std::vector<Seed> Seeds() {
  const Value date = Value::Date(QDate(2024, 2, 29));
  const Value time = Value::Time(QTime(23, 59, 58));
  const Value stamp = Value::DateTime(QDate(1999, 12, 31), QTime(8, 30, 0));
  // At 600 bytes this is far longer than the 12 declared for NOTES, while "court" has 5, so one
  // table holds both a short and a long memo.
  const std::string longMemo(600, 'x');
  return {
      {"keyed_memo",
       {"PATIENTS",
        {{"PATIENTS_ID", FieldType::Long, 0},
         {"NOM", FieldType::Alpha, 20},
         {"NE_LE", FieldType::Date, 0},
         {"NOTES", FieldType::Memo, 12}},
        1,
        {}},
       {7, 1252, 1},
       {{Value::Integer(1), Value::Text("Dupont"), date, Value::Text("court")},
        {Value::Integer(2), Value::Text("L\xE9on"), Value(), Value::Text(longMemo)},
        {Value::Integer(3), Value(), date, Value()}}},
      {"every_type",
       {"MESURES",
        {{"N", FieldType::AutoInc, 0},
         {"S", FieldType::Short, 0},
         {"X", FieldType::Number, 0},
         {"PRIX", FieldType::Currency, 0},
         {"OK", FieldType::Logical, 0},
         {"H", FieldType::Time, 0},
         {"QUAND", FieldType::Timestamp, 0},
         {"OCTETS", FieldType::Bytes, 4},
         {"IMAGE", FieldType::Blob, 10}},
        0,
        {}},
       {5, 850, 1},
       {{Value(), Value::Integer(-7), Value::Float(3.25), Value::Float(12.5), Value::Logical(true), time, stamp,
         Value::Text("\x01\x02\x03\x04"), Value::Text(std::string(300, '\x7F'))},
        {Value(), Value(), Value(), Value(), Value::Logical(false), Value(), Value(), Value(), Value()}}},
      {"version3",
       {"CODES", {{"CODE", FieldType::Alpha, 6}, {"RANG", FieldType::Short, 0}}, 2, {}},
       {3, 437, 1},
       {{Value::Text("A1"), Value::Integer(1)}, {Value::Text("B2"), Value::Integer(2)}}},
      {"empty_keyed",
       {"VIDE", {{"ID", FieldType::Short, 0}, {"LIBELLE", FieldType::Memo, 0}}, 1, {}},
       {4, 437, 2},
       {}},
  };
}

// A file that cannot be opened gives an empty string and no error, because the iterator is at its
// end at once. main counts on this for the .MB: when a table has none, its input simply ends after
// the .DB bytes.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_paradox_seeds SCRATCH_DIR CORPUS_DIR\n");
    return 2;
  }
  const std::filesystem::path scratch = argv[1];
  const std::filesystem::path corpus = argv[2];
  std::filesystem::create_directories(corpus);
  for (const Seed& seed : Seeds()) {
    const std::filesystem::path folder = scratch / seed.name;
    // Clears what an earlier run left, so that the table is created in an empty folder. Everything
    // under SCRATCH_DIR/name is deleted, whatever put it there.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path db = folder / (seed.schema.name + ".DB");
    {
      // The block ends the table's life before its files are read back, so the bytes read below
      // include whatever closing the table writes.
      const auto table = ParadoxTable::Create(db.string(), seed.schema, seed.options);
      for (const auto& row : seed.rows) table->InsertRow(row);
    }
    const std::string dbBytes = ReadBytes(db);
    const std::string mbBytes = ReadBytes(folder / (seed.schema.name + ".MB"));
    // The length has to fit its 2 bytes, so a .DB over 65535 bytes stops the run. Inputs written
    // before it stay in the corpus.
    if (dbBytes.size() > 0xFFFF) return 1;
    std::ofstream out(corpus / seed.name, std::ios::binary | std::ios::trunc);
    // Low byte first: 5000 bytes is 0x1388 and goes out as 88 13.
    out.put(static_cast<char>(dbBytes.size() & 0xFF)).put(static_cast<char>(dbBytes.size() >> 8));
    out << dbBytes << mbBytes;
  }
  return 0;
}
