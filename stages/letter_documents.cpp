#include "stages/letter_documents.h"

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "platform/path_parts.h"
#include "platform/path_text.h"

namespace stages {
namespace {

// A name that can only mean a file of the letters folder itself: no folder
// separator of either system, no drive, not the folder or its parent.
bool IsPlainFileName(const std::string& name) {
  if (name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

std::string NotPlainNameLine(const std::string& name) {
  return platform::Ansi("Le nom de document ") + name +
         platform::Ansi(" n'est pas un simple nom de fichier : il n'est pas lu.");
}

std::string SeveralCandidatesLine(const std::string& name, const std::vector<std::string>& found) {
  std::string names;
  for (const std::string& path : found)
    names += (names.empty() ? "" : ", ") + platform::ShownPath(platform::FileNameOf(path));
  return platform::Ansi("Plusieurs fichiers répondent au document ") + name + " : " + names +
         platform::Ansi(" ; aucun n'est pris, renommez celui qui convient.");
}

std::string AlreadyInDocumentFolderMessage(const std::string& source) {
  return platform::Ansi("Le document ") + platform::ShownPath(source) +
         platform::Ansi(
             " est déjà dans le dossier des documents de la base : "
             "choisissez un autre dossier des courriers.");
}

std::string RenameFailedMessage(const std::string& copy, const std::string& path,
                                const std::string& fileName) {
  return platform::Ansi("Impossible de renommer le fichier ") + platform::ShownPath(copy) + " en " +
         platform::ShownPath(path) +
         platform::Ansi(
             " : vérifiez que le dossier des documents de la base est accessible en "
             "écriture et que ") +
         fileName + platform::Ansi(" peut y être remplacé.");
}

}  // namespace

std::string DocumentFolder(const std::string& baseFolder) {
  return platform::AddBackslash(platform::AddBackslash(baseFolder) + "Letters");
}

std::string SourceDocumentPath(const std::string& lettersFolder, const std::string& name) {
  return platform::ShownPath(platform::AddBackslash(lettersFolder)) + name + ".RTF";
}

DocumentSearch FindLetterDocument(const std::string& lettersFolder, const std::string& name) {
  if (!IsPlainFileName(name)) return {std::nullopt, {NotPlainNameLine(name)}};
  const std::vector<std::string> found =
      platform::FindFilesIgnoringCase(lettersFolder, platform::PathName(name) + ".RTF");
  if (found.size() == 1) return {found.front(), {}};
  if (found.empty()) return {};
  return {std::nullopt, {SeveralCandidatesLine(name, found)}};
}

std::optional<std::string> LinkedDocumentLine(const std::string& lettersFolder, const std::string& document) {
  const std::optional<std::string> target = platform::LinkTarget(document);
  if (!target) return std::nullopt;
  const std::string inside = platform::AddBackslash(platform::CanonicalPath(lettersFolder).value_or(lettersFolder));
  if (target->rfind(inside, 0) == 0) return std::nullopt;
  return platform::Ansi("Le document ") + platform::ShownPath(platform::FileNameOf(document)) +
         platform::Ansi(" du dossier des courriers est un lien vers ") + platform::ShownPath(*target) +
         platform::Ansi(" : c'est ce fichier qui a été copié dans la base.");
}

PlacedDocument::PlacedDocument(const std::string& source, const std::string& documentFolder,
                               const std::string& fileName)
    : path_(platform::AddBackslash(documentFolder) + fileName) {
  // The copy is made under the source's own name first: a source already in
  // the document folder would be renamed away instead of copied.
  const std::string copy = platform::AddBackslash(documentFolder) + platform::FileNameOf(source);
  if (platform::IsSameFile(source, copy)) throw platform::FileError(AlreadyInDocumentFolderMessage(source));
  // Copied under its final name at once, the rename spared (a directory
  // entry made, then moved, for each letter), with the long way's outcome:
  // no file is left under the source's own name, which the long way
  // renames away. Failures are told as the long way's, naming that copy;
  // one that cannot be created under its final name (a folder there, no
  // document folder) takes the long way, which meets it on its own terms.
  const platform::CopyOutcome straight = platform::TryCopyFile(source, path_);
  if (straight.Done()) {
    platform::Env::Current().Remove(copy);
    return;
  }
  if (straight.failed != platform::CopyOutcome::Failed::CreatingTarget) {
    platform::RaiseCopyFailure(straight, source, copy);
  }
  platform::CopyFile(source, copy);
  // A file of that name is an earlier run's document: never to be kept.
  // (Removing a file that is not there, or a folder, does nothing.)
  platform::Env::Current().Remove(path_);
  if (!platform::RenameFile(copy, path_)) {
    platform::DeleteFile(copy);
    throw platform::FileError(RenameFailedMessage(copy, path_, fileName));
  }
}

PlacedDocument::PlacedDocument(const std::string& source, const std::string& documentFolder,
                               const std::string& fileName, AlreadyCopied)
    : path_(platform::AddBackslash(documentFolder) + fileName) {
  const std::string copy = platform::AddBackslash(documentFolder) + platform::FileNameOf(source);
  if (platform::IsSameFile(source, copy)) {
    platform::Env::Current().Remove(path_);
    throw platform::FileError(AlreadyInDocumentFolderMessage(source));
  }
  platform::Env::Current().Remove(copy);
}

PlacedDocument::~PlacedDocument() {
  if (!kept_) platform::DeleteFile(path_);
}

}  // namespace stages
