/*
 * Checks the bytes of a table and of its primary index without using the engine's own reader, so
 * that a mistake shared by its reader and writer still shows. CheckTableFiles follows the chain of
 * data blocks from the header, collecting the records and one Block per link, then compares the
 * header's totals and the key order with what it found. For a keyed table with an index path,
 * CheckIndex has IndexWalk flatten the index tree into its lowest entries and matches them one to
 * one with that chain. Findings go as text into one shared list, and a broken chain ends the check
 * early.
 */
#include "table_checker.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "tests/support/test_files.h"

namespace engine::paradox::testing {

using testing_support::ReadBytes;
namespace {

// Unsigned, 0 to 65535; callers cast to int16_t where the field is signed. Reading past the end
// gives 0, so a cut file shows up as wrong values instead of a read out of bounds.
int Le16(const std::string& bytes, size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

// The high half is widened before the shift, so a count with its top bit set stays positive.
int64_t Le32(const std::string& bytes, size_t at) {
  return Le16(bytes, at) | static_cast<int64_t>(Le16(bytes, at + 2)) << 16;
}

// A Short in the format's field encoding: big-endian, sign bit flipped.
int SortableShort(const std::string& bytes, size_t at) {
  // 80 05 reads as 5 and 7F FF as -1. There is no bounds check here, unlike in Le16.
  return static_cast<int16_t>(((static_cast<uint8_t>(bytes[at]) ^ 0x80) << 8) | static_cast<uint8_t>(bytes[at + 1]));
}

struct Block {
  int number = 0;
  int records = 0;
  std::string firstKey;
};

struct IndexEntry {
  // Raw key bytes as stored, compared with the data block's bytes without decoding.
  std::string key;
  // A data block of the .DB in a level-1 entry, a block of the .PX itself in the levels above.
  int block = 0;
  int count = 0;
};

// Good for one walk only: the visited blocks are kept between calls, so a second walk from the
// same root would report it as seen twice.
class IndexWalk {
 public:
  IndexWalk(std::string bytes, int keyBytes, std::vector<std::string>& problems)
      : bytes_(std::move(bytes)), keyBytes_(keyBytes), problems_(problems) {}

  // The level-1 entries under `number`; returns the records they cover.
  int64_t Walk(int number, int level, std::vector<IndexEntry>& leaves) {
    const int headerSize = Le16(bytes_, 2);
    const int blockSize = bytes_[5] * 1024;
    // The key is followed by three two-byte fields, of which the block number and the record count
    // are read here.
    const int entrySize = keyBytes_ + 6;
    const size_t offset = static_cast<size_t>(headerSize) + static_cast<size_t>(number - 1) * blockSize;
    // Blocks are numbered from 1. Remembering each one visited stops a tree that points back into
    // itself from recursing forever.
    if (number < 1 || offset + blockSize > bytes_.size() || !visited_.insert(number).second) {
      problems_.push_back(".PX: bloc " + std::to_string(number) + " hors du fichier ou vu deux fois");
      return 0;
    }
    // The field holds the offset of the last entry, not a count: with 10-byte entries, 20 means
    // three entries and a negative value none.
    const int last = static_cast<int16_t>(Le16(bytes_, offset + 4));
    const int entries = last < 0 ? 0 : last / entrySize + 1;
    int64_t covered = 0;
    for (int i = 0; i < entries; ++i) {
      const size_t at = offset + 6 + static_cast<size_t>(i) * entrySize;
      IndexEntry entry{bytes_.substr(at, keyBytes_), SortableShort(bytes_, at + keyBytes_),
                       SortableShort(bytes_, at + keyBytes_ + 2)};
      if (level == 1) {
        leaves.push_back(entry);
        covered += entry.count;
        continue;
      }
      const int64_t below = Walk(entry.block, level - 1, leaves);
      // The stored count is a Short and stops at 32767: an entry above 40000 records must say
      // 32767.
      if (std::min<int64_t>(below, 32767) != entry.count)
        problems_.push_back(".PX: l'entrée du bloc " + std::to_string(entry.block) + " compte " +
                            std::to_string(entry.count) + ", ses blocs " + std::to_string(below));
      // Adds the real total, not the capped one, so that the level above is compared with the true
      // sum.
      covered += below;
    }
    return covered;
  }

 private:
  std::string bytes_;
  int keyBytes_;
  std::vector<std::string>& problems_;
  std::set<int> visited_;
};

void CheckIndex(const std::string& pxPath, int keyBytes, const std::vector<Block>& chain,
                std::vector<std::string>& problems) {
  const std::string px = ReadBytes(pxPath);
  if (px.size() < 0x800) {
    problems.push_back(".PX: absent ou plus court que son en-tête");
    return;
  }
  const int levels = static_cast<uint8_t>(px[0x20]);
  if (chain.empty()) {
    if (levels != 0) problems.push_back(".PX: des niveaux pour une table vide");
    return;
  }
  std::vector<IndexEntry> leaves;
  IndexWalk(px, keyBytes, problems).Walk(Le16(px, 0x1E), levels, leaves);
  // The comparison below pairs entries and blocks by position, so it needs equal lengths.
  if (leaves.size() != chain.size()) {
    problems.push_back(".PX: " + std::to_string(leaves.size()) + " entrées pour " + std::to_string(chain.size()) +
                       " blocs");
    return;
  }
  for (size_t i = 0; i < chain.size(); ++i) {
    // A block without records has no first key to compare; its number and count still must match.
    const bool keyDiffers = chain[i].records > 0 && leaves[i].key != chain[i].firstKey;
    if (leaves[i].block != chain[i].number || leaves[i].count != chain[i].records || keyDiffers)
      problems.push_back(".PX: l'entrée " + std::to_string(i) + " ne dit pas le bloc " +
                         std::to_string(chain[i].number) + " de la chaîne");
  }
}

}  // namespace

// A keyBytes of 0 means a table without key, which skips the order and index checks. The records
// come back in chain order, which is the table's row order.
CheckedTable CheckTableFiles(const std::string& dbPath, int keyBytes, const std::string& pxPath) {
  CheckedTable result;
  std::vector<std::string>& problems = result.problems;
  const std::string db = ReadBytes(dbPath);
  if (db.size() < 0x78) {
    problems.push_back(".DB trop court");
    return result;
  }
  const int recordSize = Le16(db, 0);
  const int headerSize = Le16(db, 2);
  const int blockSize = db[5] * 1024;
  const int capacity = (blockSize - 6) / recordSize;
  // Rounded up, so a last block cut short still counts: 1500 bytes after the header make two
  // blocks of 1024.
  const int64_t fileBlocks = (static_cast<int64_t>(db.size()) - headerSize + blockSize - 1) / blockSize;
  std::vector<Block> chain;
  std::set<int> seen;
  int previous = 0;
  for (int number = Le16(db, 0x0E); number != 0;) {
    if (number > fileBlocks || !seen.insert(number).second) {
      problems.push_back("bloc " + std::to_string(number) + " hors du fichier ou vu deux fois");
      return result;
    }
    const size_t offset = static_cast<size_t>(headerSize) + static_cast<size_t>(number - 1) * blockSize;
    // The first block of the chain must link back to 0, and each later one to the block just left.
    if (Le16(db, offset + 2) != previous)
      problems.push_back("bloc " + std::to_string(number) + " : lien arrière vers " +
                         std::to_string(Le16(db, offset + 2)) + " au lieu de " + std::to_string(previous));
    const int last = static_cast<int16_t>(Le16(db, offset + 4));
    const int records = last < 0 ? 0 : last / recordSize + 1;
    // With records of 50 bytes, 100 means three records and -50 an empty block, while 30 or -1 is
    // invalid.
    if ((last < 0 && last != -recordSize) || (last >= 0 && last % recordSize != 0) || records > capacity) {
      problems.push_back("bloc " + std::to_string(number) + " : compte invalide");
      return result;
    }
    if (records == 0) problems.push_back("bloc " + std::to_string(number) + " : sans ligne dans la chaîne");
    for (int i = 0; i < records; ++i)
      result.records.push_back(db.substr(offset + 6 + static_cast<size_t>(i) * recordSize, recordSize));
    chain.push_back({number, records, records > 0 ? db.substr(offset + 6, keyBytes) : std::string()});
    previous = number;
    number = Le16(db, offset);
  }
  const int maxBlock = seen.empty() ? 0 : *seen.rbegin();
  if (Le32(db, 0x06) != static_cast<int64_t>(result.records.size()))
    problems.push_back("l'en-tête compte " + std::to_string(Le32(db, 0x06)) + " lignes, les blocs " +
                       std::to_string(result.records.size()));
  if (Le16(db, 0x0A) != static_cast<int>(chain.size())) problems.push_back("blocs utilisés faux dans l'en-tête");
  if (Le16(db, 0x10) != (chain.empty() ? 0 : chain.back().number)) problems.push_back("dernier bloc faux dans l'en-tête");
  // The header may count more blocks than the chain uses, as freed ones stay in the file, but
  // never fewer than the highest number in it.
  if (Le16(db, 0x0C) < maxBlock) problems.push_back("nombre de blocs de l'en-tête sous un bloc de la chaîne");
  // Stored keys sort as plain bytes, so no decoding is needed; equal neighbours are reported too,
  // since a primary key can't repeat.
  for (size_t i = 1; keyBytes > 0 && i < result.records.size(); ++i)
    if (result.records[i - 1].compare(0, keyBytes, result.records[i], 0, keyBytes) >= 0)
      problems.push_back("clés hors d'ordre à la ligne " + std::to_string(i));
  if (keyBytes > 0 && !pxPath.empty()) CheckIndex(pxPath, keyBytes, chain, problems);
  return result;
}

}  // namespace engine::paradox::testing
