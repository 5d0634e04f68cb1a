#include "stages/letter_copies_ahead.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "exportfiles/export_file.h"
#include "platform/env.h"
#include "platform/file_copy.h"
#include "platform/files.h"
#include "stages/export_file_names.h"
#include "stages/letter_documents.h"
#include "stages/run_context.h"

namespace stages {
namespace {

// The document name of a record as the stage's column pass reads it: the
// last non-empty value of a column named exactly so.
std::string DocumentNameOf(const std::vector<std::string>& header, const std::vector<std::string>& values) {
  std::string name;
  const size_t columns = std::min(header.size(), values.size());
  for (size_t i = 0; i < columns; ++i) {
    if (!values[i].empty() && header[i] == kDocumentNameColumn) name = values[i];
  }
  return name;
}

}  // namespace

LetterCopiesAhead::LetterCopiesAhead(std::string exportFile, std::string lettersFolder, std::string documentFolder)
    : exportFile_(std::move(exportFile)),
      lettersFolder_(std::move(lettersFolder)),
      documentFolder_(std::move(documentFolder)) {
  thread_ = std::thread([this] { CopyAll(); });
}

LetterCopiesAhead::~LetterCopiesAhead() { Finish(); }

std::string LetterCopiesAhead::CopyPath(int number) const {
  return documentFolder_ + "LET" + std::to_string(number) + ".HED";
}

void LetterCopiesAhead::CopyAll() noexcept {
  try {
    CopyEach();
  } catch (...) {
    // A letters file that cannot be read, memory that runs out: the stage
    // copies the letters left itself, and meets what stopped here on its
    // own terms.
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  published_.notify_all();
}

void LetterCopiesAhead::CopyEach() {
  exportfiles::ExportFile file(exportFile_);
  std::vector<std::string> header;
  std::vector<std::string> values;
  file.ReadHeader(header);
  int found = 0;
  // Records as the stage reads them (ReadStageRecord).
  while (!file.AtEnd()) {
    file.ReadExportRecord(values, header.size());
    if (values.empty() && file.AtEnd()) return;
    Copy copy;
    const DocumentSearch search = FindLetterDocument(lettersFolder_, DocumentNameOf(header, values));
    if (search.path) {
      copy.number = ++found;
      copy.source = *search.path;
      copy.made = platform::TryCopyToNewFile(copy.source, CopyPath(copy.number)).Done();
    }
    if (!Publish(std::move(copy))) return;
  }
}

bool LetterCopiesAhead::Publish(Copy copy) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const bool made = copy.made;
  const int number = copy.number;
  try {
    copies_.push_back(std::move(copy));
  } catch (...) {
    if (made) platform::Env::Current().Remove(CopyPath(number));
    throw;
  }
  published_.notify_all();
  return !stopping_;
}

bool LetterCopiesAhead::TakeCopy(int64_t record, int id, const std::string& source, const std::string& documentFolder) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (parted_ || record < 1) return false;
  const size_t index = static_cast<size_t>(record - 1);
  published_.wait(lock, [&] { return ended_ || copies_.size() > index; });
  // The thread ended before this record: it copied nothing further.
  if (copies_.size() <= index) return false;
  Copy& copy = copies_[index];
  if (copy.number != id || copy.source != source || documentFolder != documentFolder_) {
    // Every copy from here on would be another letter's: none is taken, and
    // none stays where the stage now copies on its own.
    parted_ = true;
    Stop(lock);
    RemoveCopiesNotTaken();
    return false;
  }
  // Not made (a file of that name already there, a source that could not be
  // read): no other record's copy bears that number.
  if (!copy.made) return false;
  copy.taken = true;
  return true;
}

void LetterCopiesAhead::Stop(std::unique_lock<std::mutex>& lock) {
  stopping_ = true;
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  lock.lock();
}

void LetterCopiesAhead::RemoveCopiesNotTaken() {
  for (Copy& copy : copies_) {
    if (!copy.made || copy.taken) continue;
    platform::Env::Current().Remove(CopyPath(copy.number));
    copy.made = false;
  }
}

void LetterCopiesAhead::Finish() noexcept {
  try {
    std::unique_lock<std::mutex> lock(mutex_);
    parted_ = true;
    Stop(lock);
    RemoveCopiesNotTaken();
  } catch (...) {
    // Joining cannot fail here (the thread is this object's, never this
    // thread); a copy that cannot be removed stays, as a document of the
    // folder would.
  }
}

void StartLetterCopiesAhead(RunContext& run) {
  if (&platform::Env::Current() != &platform::Env::Disk()) return;
  try {
    run.LetterCopies =
        std::make_unique<LetterCopiesAhead>(platform::AddBackslash(run.ExportFolder()) + export_files::kLetters,
                                            run.LettersFolder(), DocumentFolder(run.BaseFolder()));
  } catch (const std::exception&) {
    // No thread to spare: the stage copies each document itself.
  }
}

}  // namespace stages
