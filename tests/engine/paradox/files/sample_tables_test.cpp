// The reader against real tables made by the desktop database software:
// each sample dumps exactly as the reference dump of an independent reader.
#include <filesystem>
#include <sstream>

#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/paradox/files/table_dump.h"
#include "tests/support/shared_dir.h"
#include "tests/support/test_files.h"

namespace engine::paradox {
namespace {

using testing_support::ReadBytes;
using testing_support::SharedDirOrSkip;

struct Sample {
  std::string table;     // path of the .DB
  std::string expected;  // path of the reference dump
};

// expected/<folder>_<file>.tsv holds the dump of <folder>/<file>.
std::vector<Sample> AllSamples(const std::string& samples) {
  std::vector<Sample> found;
  for (const auto& entry : std::filesystem::directory_iterator(samples + "/expected")) {
    std::string name = entry.path().filename().string();
    // The last four characters go without a test of what they are, so each entry of the folder is
    // taken to be a dump: "db_HERCULES.DB.tsv" becomes "db_HERCULES.DB".
    name.resize(name.size() - 4);  // ".tsv"
    // The first underscore separates folder from file, so "db_HERCULES.DB" gives db/HERCULES.DB. A
    // file name may hold further underscores, a folder name may not.
    const size_t underscore = name.find('_');
    found.push_back({samples + "/" + name.substr(0, underscore) + "/" + name.substr(underscore + 1),
                     entry.path().string()});
  }
  // A directory is iterated in no specified order; sorting by table path makes every run go
  // through the samples alike.
  std::sort(found.begin(), found.end(), [](const Sample& a, const Sample& b) { return a.table < b.table; });
  return found;
}

bool IsEncryptedSample(const Sample& sample) { return sample.table.find("/encrypt/") != std::string::npos; }

TEST(SampleTables, EveryReadableSampleDumpsAsItsReference) {
  const std::string samples = SharedDirOrSkip("paradox-samples");
  if (samples.empty()) return;
  const auto all = AllSamples(samples);
  // Without a minimum, an empty or half-filled folder would let the loop pass with little or
  // nothing compared.
  ASSERT_GE(all.size(), 45u);
  for (const Sample& sample : all) {
    if (IsEncryptedSample(sample)) continue;
    SCOPED_TRACE(sample.table);
    std::ostringstream dump;
    // The raw form of the dump is compared, byte for byte, so no conversion of text can hide or
    // cause a difference.
    ASSERT_NO_THROW(DumpTable(sample.table, true, dump));
    EXPECT_EQ(dump.str(), ReadBytes(sample.expected));
  }
}

TEST(SampleTables, PasswordProtectedTablesAreRefusedByName) {
  const std::string samples = SharedDirOrSkip("paradox-samples");
  if (samples.empty()) return;
  for (const char* name : {"encrypted.db", "encrypted35.db", "encryptedmemo.db"}) {
    SCOPED_TRACE(name);
    try {
      ParadoxTable::Open(samples + "/encrypt/" + name, ParadoxTable::Mode::ReadOnly);
      // Reached only if the opening did not throw. The failure is not fatal, so the remaining
      // names are still tried.
      ADD_FAILURE() << "opened";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code(), EngineErrorCode::Unsupported);
      // The message has to name the file, so that a user who opens several tables can tell which
      // one was refused.
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
  }
}

TEST(SampleTables, ReadRowConvertsTextAndTypesValues) {
  const std::string samples = SharedDirOrSkip("paradox-samples");
  if (samples.empty()) return;
  const auto customers = ParadoxTable::Open(samples + "/db/CUSTOMER.DB", ParadoxTable::Mode::ReadOnly);
  EXPECT_EQ(customers->KeyFieldCount(), 1);
  EXPECT_EQ(customers->Version(), 7);
  EXPECT_EQ(customers->CodePage(), 1252);
  ASSERT_EQ(customers->Fields().size(), 10u);
  EXPECT_EQ(customers->Fields()[0].type, FieldType::AutoInc);
  EXPECT_EQ(customers->Fields()[8].type, FieldType::Memo);
  EXPECT_EQ(customers->Fields()[8].size, 100);
  std::vector<Value> row;
  customers->ReadRow(0, row);
  EXPECT_EQ(row[0], Value::Integer(1));
  EXPECT_EQ(row[1], Value::Text("Luke"));
  EXPECT_EQ(row[9], Value::Date(QDate(1996, 2, 2)));
  // The result is a row position counted from 0, not the key: key 2 stands in the second row,
  // hence 1. A key that is absent gives an empty optional.
  EXPECT_EQ(customers->FindPrimaryKey({Value::Integer(2)}), std::optional<int64_t>(1));
  EXPECT_EQ(customers->FindPrimaryKey({Value::Integer(999)}), std::nullopt);

  // A code-page-850 table: its stored bytes read as Windows-1252.
  const auto dates = ParadoxTable::Open(samples + "/fields/date7.db", ParadoxTable::Mode::ReadOnly);
  EXPECT_EQ(dates->CodePage(), 850);
  dates->ReadRow(2, row);
  EXPECT_EQ(row[0], Value::Date(QDate(2018, 1, 2)));
  EXPECT_EQ(row[1], Value::Time(QTime(9, 25, 25)));
}

TEST(SampleTables, DumpCommandConvertsToUtf8UnlessRaw) {
  const std::string samples = SharedDirOrSkip("paradox-samples");
  if (samples.empty()) return;
  // ROMAN8 holds bytes EB F8 BE F4 in a table without a known code page,
  // which the UTF-8 dump reads as Windows-1252.
  std::ostringstream utf8;
  DumpTable(samples + "/db/ROMAN8.db", false, utf8);
  // Each byte from C0 up becomes C3 and the byte less 40 hex, so EB gives C3 AB; BE, below C0,
  // becomes C2 BE.
  EXPECT_NE(utf8.str().find("\xC3\xAB\xC3\xB8\xC2\xBE\xC3\xB4"), std::string::npos) << utf8.str();
}

}  // namespace
}  // namespace engine::paradox
