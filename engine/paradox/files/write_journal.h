// The journal of a table's writer: a small file beside the .DB
// ("PATIENTS.DB.qnj") that tells whether a change is under way, and keeps
// the bytes that the change overwrites in place while they still count.
//
// Each change runs between Begin and End, which turn a counter odd and
// back to even. Rows inside a block's record count are overwritten only
// after SaveImage has kept their old bytes; DropImage marks the point from
// which the change stands. What else a change writes (the header's
// counters, the .PX, the blocks' backward links) derives from the chain of
// blocks, which changes by single stores: a writer that finds the counter
// odd when it opens the table puts the kept bytes back and recomputes the
// rest (table_recovery.cpp). A reader that finds the counter even and
// unchanged before and after reading has read a state between two changes.
//
// The .PX follows the chain as well, but is written once the writer's
// changes are done rather than at each: from the first change that moves
// it until then, the journal says the index is behind, so that the next
// opening of a writer killed meanwhile writes it from the chain.
//
// The file exists from a writer's first change until it closes the table:
// after a normal run there is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/paradox/files/table_file.h"

namespace engine::paradox {

class WriteJournal {
 public:
  // What a journal file says.
  struct State {
    uint64_t sequence = 0;
    int64_t imageOffset = 0;  // 0: no bytes kept
    std::vector<uint8_t> image;
    bool indexBehind = false;  // the .PX does not follow the chain yet
    bool UnderWay() const { return sequence % 2 == 1; }
  };

  static std::string PathFor(const std::string& dbPath);
  // The journal beside the table, if there is one. Raises EngineError
  // (CorruptFile) when its kept bytes do not read.
  static std::optional<State> Read(const std::string& dbPath, const std::string& tableName);
  // Removes a journal that no change needs any more.
  static void Remove(const std::string& dbPath);

  // Starts an empty journal for a writer that holds the table's lock.
  // `largestImage`: the most bytes SaveImage will keep (a block).
  WriteJournal(const std::string& dbPath, const std::string& tableName, size_t largestImage);
  ~WriteJournal();  // removes the file
  WriteJournal(const WriteJournal&) = delete;
  WriteJournal& operator=(const WriteJournal&) = delete;

  void Begin();
  // Keeps `length` bytes of `db` at `offset` (not 0) until DropImage.
  void SaveImage(const TableFile& db, int64_t offset, size_t length);
  void DropImage();
  // A change that raised: the bytes kept, if any, written back over `db`.
  void PutBackImage(TableFile& db);
  void End();
  // Whether the .PX lags behind the chain (SetIndexBehind(true) within a
  // change, false once the .PX is written).
  void SetIndexBehind(bool behind);
  // A change that raised: the journal stays as saying a change is under
  // way (without kept bytes, which were all written or none), for the next
  // opening to recompute what follows the chain; it is no longer used.
  void Abandon();

 private:
  void StoreSequence();

  std::string dbPath_;
  TableFile file_;
  size_t largestImage_;
  uint64_t sequence_ = 0;
  bool imageKept_ = false;
  int64_t imageOffset_ = 0;
  bool abandoned_ = false;
  std::vector<uint8_t> scratch_;
};

}  // namespace engine::paradox
