// Turning a code into its label through a reference export file.
//
// The export writes each reference list (functions of correspondents, family
// situations, ways of life, kinds of activity, professions, antecedents) as
// an export file of its own with a code column and a label column.
//
//   std::string label = LookupLabel(exportFolder, "REF FONCTION.txt",
//                                   "CODE FONCTION", "12", "LIBELLE");
//
// What a lookup answers is what reading the file from its first line would
// give, one physical line per record (nothing joined):
//   - column names are compared after the locale's upper-casing (accented
//     letters included), so "code fonction" is the column "CODE FONCTION";
//     the caller passes its names in upper case;
//   - values are compared exactly (same case, no trimming: "01" is not "1");
//     empty values are skipped, so an empty code never matches;
//   - in "REF TYPE ACTIVITE.txt" (that exact name) the third column is never
//     examined, neither as code nor as label;
//   - the first record holding the code decides; its label is the first
//     non-empty label value at or after the code's position, or else, when
//     the label column stands before the code column, the record's first
//     non-empty label value; "" when the record's label is empty;
//   - "inconnu" when no record holds the code;
//   - a record met before the match with fewer values than the header has
//     columns (an empty line included) raises platform::ListIndexError
//     ("Index de liste hors limites (<position>)"): a record is never read
//     beyond its values. A file that cannot be read raises
//     platform::FileError.
//
// A file is read once and indexed; later lookups in it cost a hash lookup.
// Whether it changed on disk (its size and modification time) is checked at
// the first lookup in it after each CheckFilesAgain, which rebuilds the
// index when it has: every stage calls it as it opens its export file, so
// a reference file changed during a stage is read again from the next
// stage on, not at the next lookup.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace exportfiles {

// The label of `codeValue`. `exportFolder` is the folder of the export files
// (a folder separator is appended when it lacks one); `referenceFile` is the
// file's name within it. Uses one index cache for the whole process.
std::string LookupLabel(const std::string& exportFolder,
                        std::string_view referenceFile,
                        std::string_view codeColumn,
                        std::string_view codeValue,
                        std::string_view labelColumn);

// CheckFilesAgain on the cache of LookupLabel.
void CheckReferenceFilesAgain();

// The text given for a code that no record holds.
inline constexpr std::string_view kUnknownLabel = "inconnu";

// The same lookup with an index cache of its own.
class ReferenceLookup {
 public:
  ReferenceLookup();
  ~ReferenceLookup();
  ReferenceLookup(const ReferenceLookup&) = delete;
  ReferenceLookup& operator=(const ReferenceLookup&) = delete;

  std::string LookupLabel(const std::string& exportFolder,
                          std::string_view referenceFile,
                          std::string_view codeColumn,
                          std::string_view codeValue,
                          std::string_view labelColumn);

  // The next lookup in each file checks whether it changed since it was
  // indexed; until then lookups trust the index.
  void CheckFilesAgain();
  // Forgets every index; the next lookups read their files again.
  void Clear();
  // How many times a reference file has been read (for tests and the
  // benchmark).
  int FilesRead() const;

 private:
  class Index;
  struct Cache;
  std::unique_ptr<Cache> cache_;
};

}  // namespace exportfiles
