#include "platform/file_copy.h"

#include <array>

#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace platform {

namespace {

constexpr std::size_t kChunkSize = 8192;

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string CopyFileToFolder(const std::string& source, const std::string& folder,
                             FileSystem& fileSystem) {
  const std::string copy = AddBackslash(folder) + FileNameOf(source);
  // Creating the copy empties it first: a source that is already the copy
  // would be lost.
  if (IsSameFile(source, copy)) return copy;
  std::unique_ptr<ReadableFile> input = fileSystem.OpenForReading(source);
  if (!input) throw FileError(Ansi("Impossible d'ouvrir le fichier ") + source);
  std::unique_ptr<WritableFile> output = fileSystem.CreateForWriting(copy);
  if (!output) throw FileError(Ansi("Impossible de créer le fichier ") + copy);

  const auto fail = [&](const std::string& message) {
    output->Close();
    fileSystem.DeleteFile(copy);
    throw FileError(message);
  };
  std::array<char, kChunkSize> chunk;
  for (;;) {
    const std::ptrdiff_t count = input->Read(chunk.data(), chunk.size());
    if (count < 0) fail(Ansi("Erreur de lecture du fichier ") + source);
    if (count > 0 && !output->Write(chunk.data(), static_cast<std::size_t>(count))) {
      fail(Ansi("Erreur d'écriture dans le fichier ") + copy);
    }
    if (static_cast<std::size_t>(count) < kChunkSize) break;
  }
  if (!output->Close()) {
    fileSystem.DeleteFile(copy);
    throw FileError(Ansi("Erreur d'écriture dans le fichier ") + copy);
  }
  return copy;
}

}  // namespace platform
