// An independent check of a table's files by their bytes, for the tests
// that kill a writer: the .DB's chain of blocks (links both ways, record
// counts), its header's counters and key order, and the .PX tree, which
// must point at the chain's blocks, in order, with their counts and first
// keys.
#pragma once

#include <string>
#include <vector>

namespace engine::paradox::testing {

struct CheckedTable {
  std::vector<std::string> problems;  // empty: the files agree
  std::vector<std::string> records;   // the records' bytes, in chain order
};

// `keyBytes`: the bytes of the primary key at the start of a record (0:
// no key, and no .PX to check).
CheckedTable CheckTableFiles(const std::string& dbPath, int keyBytes, const std::string& pxPath = {});

}  // namespace engine::paradox::testing
