/*
 * Copies one file into another through the current Env and reports which step failed. Both Try
 * functions share TryCopy and differ only in how the target is opened. CopyFile turns a failed
 * outcome into a FileError, and CopyFileToFolder checks for a copy onto itself before calling it.
 */
#include "platform/file_copy.h"

#include <array>
#include <memory>

#include "platform/ansi_text.h"
#include "platform/env.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/path_parts.h"
#include "platform/path_text.h"

namespace platform {

namespace {

constexpr std::size_t kChunkSize = 8192;

// The fixed text and the path go through different conversions, as the path is UTF-8 and the
// message is Windows-1252.
[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw FileError(Ansi(what) + ShownPath(path) + " : " + IoErrorText(error));
}

// Copies the bytes; the error and whether it was the source's.
int CopyBytes(EnvFile& input, EnvFile& output, bool& atSource) {
  std::array<char, kChunkSize> chunk;
  // A full step per round is right because a shorter chunk ends the loop. 20000 bytes are read at
  // 0, 8192 and 16384, the last giving 3616; a file of exactly 8192 bytes needs a second read,
  // which gives 0.
  for (int64_t offset = 0;; offset += kChunkSize) {
    std::size_t count = 0;
    // Set before each call, so that an early return leaves it telling which side failed.
    atSource = true;
    if (const int error = input.ReadAt(offset, chunk.data(), chunk.size(), count)) return error;
    atSource = false;
    if (count > 0) {
      if (const int error = output.WriteAt(offset, chunk.data(), count)) return error;
    }
    if (count < kChunkSize) return 0;
  }
}

CopyOutcome TryCopy(const std::string& source, const std::string& target, OpenMode targetMode) {
  using Failed = CopyOutcome::Failed;
  Env& env = Env::Current();
  int error = 0;
  // The source is opened first: when that fails, the target is neither created nor emptied.
  const std::unique_ptr<EnvFile> input = env.Open(source, OpenMode::Read, error);
  if (!input) return {Failed::OpeningSource, error};
  std::unique_ptr<EnvFile> output = env.Open(target, targetMode, error);
  if (!output) return {Failed::CreatingTarget, error};
  bool atSource = false;
  error = CopyBytes(*input, *output, atSource);
  if (error == 0) return {};
  // The copy is closed before it is removed. The result of the removal is dropped, so the caller
  // gets the error that stopped the copy.
  output.reset();
  env.Remove(target);
  return {atSource ? Failed::ReadingSource : Failed::WritingTarget, error};
}

}  // namespace

CopyOutcome TryCopyFile(const std::string& source, const std::string& target) {
  return TryCopy(source, target, OpenMode::CreateOrTruncate);
}

CopyOutcome TryCopyToNewFile(const std::string& source, const std::string& target) {
  return TryCopy(source, target, OpenMode::CreateNew);
}

void RaiseCopyFailure(const CopyOutcome& outcome, const std::string& source, const std::string& targetName) {
  // Fail does not return, so no case runs into the next, and the cases that break reach the last
  // Fail: the function throws on every path.
  switch (outcome.failed) {
    case CopyOutcome::Failed::OpeningSource: Fail("Impossible d'ouvrir le fichier ", source, outcome.error);
    case CopyOutcome::Failed::CreatingTarget: Fail("Impossible de créer le fichier ", targetName, outcome.error);
    case CopyOutcome::Failed::ReadingSource: Fail("Erreur de lecture du fichier ", source, outcome.error);
    case CopyOutcome::Failed::WritingTarget:
    case CopyOutcome::Failed::Nothing: break;
  }
  Fail("Erreur d'écriture dans le fichier ", targetName, outcome.error);
}

void CopyFile(const std::string& source, const std::string& target) {
  const CopyOutcome outcome = TryCopyFile(source, target);
  if (!outcome.Done()) RaiseCopyFailure(outcome, source, target);
}

std::string CopyFileToFolder(const std::string& source, const std::string& folder) {
  const std::string copy = AddBackslash(folder) + FileNameOf(source);
  // Creating the copy empties it first: a source that is already the copy
  // would be lost.
  if (IsSameFile(source, copy)) return copy;
  CopyFile(source, copy);
  return copy;
}

}  // namespace platform
