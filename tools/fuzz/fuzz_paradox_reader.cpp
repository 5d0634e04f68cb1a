// Feeds hostile table files to the Paradox table engine: whatever the
// bytes, opening, reading, dumping and writing a table must either work or
// raise EngineError, and never read or write out of bounds.
//
// Input: a 2-byte little-endian length n, then n bytes of .DB, then the
// bytes of the .MB. The files are written under $TMPDIR (use a tmpfs).
//
//   build-fuzz/tools/fuzz/fuzz_paradox_reader -max_total_time=300 CORPUS_DIR
// A corpus is made from real tables with --make-corpus=DIR TABLE.DB...
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/paradox/files/paradox_table.h"
#include "engine/paradox/files/table_dump.h"

namespace {

std::string ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/fuzz_paradox_" + std::to_string(getpid());
  static const bool made = [&] { return std::system(("mkdir -p " + folder).c_str()) == 0; }();
  (void)made;
  return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void ReadEverything(const engine::paradox::ParadoxTable& table) {
  std::vector<engine::Value> row;
  for (int64_t i = 0; i < table.RowCount() && i < 100000; ++i) {
    try {
      table.ReadRow(i, row);
    } catch (const engine::EngineError&) {
      // a damaged memo: the next rows may still read
    }
  }
}

void TryWrites(const std::string& path) {
  using engine::paradox::ParadoxTable;
  const auto table = ParadoxTable::Open(path, ParadoxTable::Mode::ReadWrite);
  const std::vector<engine::Value> blank(table->Fields().size());
  std::vector<engine::Value> memoRow = blank;
  for (size_t i = 0; i < memoRow.size(); ++i)
    if (table->Fields()[i].type == engine::FieldType::Memo) memoRow[i] = engine::Value::Text(std::string(300, 'm'));
  for (const std::vector<engine::Value>& row : {blank, memoRow}) {
    try {
      table->InsertRow(row);
    } catch (const engine::EngineError&) {
    }
  }
  if (table->RowCount() > 0) {
    try {
      table->UpdateRow(0, memoRow);
    } catch (const engine::EngineError&) {
    }
    table->DeleteRow(table->RowCount() - 1);
  }
  ReadEverything(*table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t dbSize = std::min<size_t>(data[0] | data[1] << 8, size - 2);
  const std::string folder = ScratchFolder();
  const std::string db = folder + "/FUZZ.DB";
  WriteFile(db, data + 2, dbSize);
  WriteFile(folder + "/FUZZ.MB", data + 2 + dbSize, size - 2 - dbSize);
  std::remove((folder + "/FUZZ.PX").c_str());
  try {
    using engine::paradox::ParadoxTable;
    ReadEverything(*ParadoxTable::Open(db, ParadoxTable::Mode::ReadOnly));
    std::ostringstream dump;
    engine::paradox::DumpTable(db, false, dump);
  } catch (const engine::EngineError&) {
  }
  try {
    TryWrites(db);
  } catch (const engine::EngineError&) {
  }
  return 0;
}

// --make-corpus=DIR A.DB B.DB...: one input per table (with its .MB, if
// named NAME.MB beside it), for a first corpus.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "--make-corpus=", 14) != 0) continue;
    const std::string corpus = (*argv)[i] + 14;
    for (int j = i + 1; j < *argc; ++j) {
      const std::string table = (*argv)[j];
      std::ifstream dbIn(table, std::ios::binary);
      std::string dbBytes((std::istreambuf_iterator<char>(dbIn)), {});
      std::string mbPath = table.substr(0, table.size() - 2) + (table.back() == 'b' ? "mb" : "MB");
      std::ifstream mbIn(mbPath, std::ios::binary);
      std::string mbBytes((std::istreambuf_iterator<char>(mbIn)), {});
      if (dbBytes.size() > 0xFFFF) continue;
      std::ofstream out(corpus + "/" + std::to_string(j), std::ios::binary);
      out.put(static_cast<char>(dbBytes.size() & 0xFF)).put(static_cast<char>(dbBytes.size() >> 8));
      out << dbBytes << mbBytes.substr(0, 64 * 1024);
    }
    std::exit(0);
  }
  return 0;
}
