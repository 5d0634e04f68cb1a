// The documents of the letters: an RTF file of the letters folder, found
// by the name the export gives, placed into the base's document folder
// under the name its LETTERS row gives it ("LET" + number + ".HED").
//
//   DocumentSearch search = FindLetterDocument(run.LettersFolder(), name);
//   if (!search.path) ... the letter is missing; search.reasons tell why ...
//   PlacedDocument placed(*search.path, DocumentFolder(run.BaseFolder()), "LET3.HED");
//   ... write the row; on success placed.Keep() ...
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace stages {

// The column of the letters' export file that names a letter's document.
inline constexpr char kDocumentNameColumn[] = "NOM FICHIER";

// The base's document folder, with its separator: base folder + "Letters/".
std::string DocumentFolder(const std::string& baseFolder);

// The source document's path as the log names it (Windows-1252, a text never
// opened): letters folder + name + ".RTF".
std::string SourceDocumentPath(const std::string& lettersFolder, const std::string& name);

struct DocumentSearch {
  // The one file of the letters folder that holds the document.
  std::optional<std::string> path;
  // When there is none: log lines telling why, beyond its absence (empty
  // when no file bears the name).
  std::vector<std::string> reasons;
};

// Finds name + ".RTF" in the letters folder without regard to letter case,
// as an export written on Windows needs. A name that is not a plain file
// name (a folder separator, a drive, "." or "..") is not looked up, so that
// no file outside the folder is ever read; two files or more that differ
// only in case are not chosen between.
DocumentSearch FindLetterDocument(const std::string& lettersFolder, const std::string& name);

// For the log, when the document found in the letters folder is a link to
// a file outside it, whose content is what the base receives; nothing
// otherwise.
std::optional<std::string> LinkedDocumentLine(const std::string& lettersFolder, const std::string& document);

// A letter's document copied into the document folder and renamed there to
// `fileName`, replacing a file of that name (an earlier run's); the copy is
// made under `fileName` at once when it can be created there. Unless
// Keep() is called, the destructor removes it again: a letter whose row is
// not written leaves no document behind for the next letter, which takes
// the same number.
//
// Raises platform::FileError when the long way's copy or rename fails (the
// copy's own messages, naming the copy under the source's own name, see
// platform::CopyFile); nothing of the failed copy stays in the folder.
class PlacedDocument {
 public:
  PlacedDocument(const std::string& source, const std::string& documentFolder,
                 const std::string& fileName);
  // The same for a copy already made under `fileName` (LetterCopiesAhead):
  // what the copy leaves besides is done, its refusal included, which
  // removes that copy.
  struct AlreadyCopied {};
  PlacedDocument(const std::string& source, const std::string& documentFolder, const std::string& fileName,
                 AlreadyCopied);
  ~PlacedDocument();
  PlacedDocument(const PlacedDocument&) = delete;
  PlacedDocument& operator=(const PlacedDocument&) = delete;

  const std::string& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

}  // namespace stages
