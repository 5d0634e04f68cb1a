#include "exportfiles/reference_lookup.h"

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "exportfiles/export_file.h"
#include "platform/ansi_text.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace exportfiles {
namespace {

// The one reference file whose third column is left out of every lookup.
constexpr std::string_view kActivityFile = "REF TYPE ACTIVITE.txt";
constexpr size_t kActivitySkippedPosition = 2;

// What tells that a file has changed since it was indexed: its size and
// modification time, and which file the name stands for (a file replaced by
// another).
struct FileStamp {
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// One system call: the check runs at every lookup.
std::optional<FileStamp> StampOf(const std::string& nativePath) {
  struct stat info {};
  if (::stat(nativePath.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                   static_cast<int64_t>(info.st_mtim.tv_nsec), static_cast<uint64_t>(info.st_dev),
                   static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

// The answers of one (file, code column, label column) for every code, as a
// scan of the file from its first record would give them.
class ReferenceLookup::Index {
 public:
  static Index Build(const std::string& path, std::string_view fileName,
                     std::string_view codeColumn, std::string_view labelColumn);

  std::string Lookup(std::string_view codeValue) const;

 private:
  // Where a scan stops when it meets a record short of values.
  struct ShortRecord {
    size_t record = 0;    // 0 for the first record after the header
    size_t position = 0;  // the first examined position the record lacks
  };
  struct Answer {
    size_t record = 0;
    std::optional<ShortRecord> raises;  // the scan fails inside this record
    std::string label;
  };

  void AddRecord(size_t record, const std::vector<std::string>& values);
  [[noreturn]] void RaiseShort(const ShortRecord& at) const;

  std::string fileName_;
  std::vector<size_t> examined_;        // every position a scan looks at
  std::vector<size_t> codePositions_;   // in header order
  std::vector<size_t> labelPositions_;  // in header order
  std::unordered_map<std::string, Answer> answers_;
  std::optional<ShortRecord> firstShort_;
};

ReferenceLookup::Index ReferenceLookup::Index::Build(const std::string& path,
                                                     std::string_view fileName,
                                                     std::string_view codeColumn,
                                                     std::string_view labelColumn) {
  Index index;
  index.fileName_ = fileName;
  ExportFile file(path);
  std::vector<std::string> header;
  file.ReadHeader(header);
  const bool skipsThird = fileName == kActivityFile;
  for (size_t i = 0; i < header.size(); ++i) {
    if (skipsThird && i == kActivitySkippedPosition) continue;
    index.examined_.push_back(i);
    const std::string name = platform::UpperLocale(header[i]);
    if (name == codeColumn) index.codePositions_.push_back(i);
    if (name == labelColumn) index.labelPositions_.push_back(i);
  }
  std::vector<std::string> values;
  // Once a scan meets a short record it can go no further, so the records
  // after the first short one never decide an answer.
  for (size_t record = 0; !index.firstShort_ && !file.AtEnd(); ++record) {
    file.ReadSingleLineRecord(values);
    index.AddRecord(record, values);
  }
  return index;
}

void ReferenceLookup::Index::AddRecord(size_t record,
                                       const std::vector<std::string>& values) {
  const size_t count = values.size();
  std::optional<ShortRecord> lacking;
  for (size_t position : examined_) {
    if (position >= count) {
      lacking = ShortRecord{record, position};
      break;
    }
  }
  for (size_t codeAt : codePositions_) {
    if (codeAt >= count || values[codeAt].empty()) continue;
    auto [it, inserted] = answers_.try_emplace(values[codeAt]);
    if (!inserted) continue;  // an earlier record, or position, holds it
    Answer& answer = it->second;
    answer.record = record;
    bool found = false;
    for (size_t labelAt : labelPositions_) {
      if (labelAt >= codeAt && labelAt < count && !values[labelAt].empty()) {
        answer.label = values[labelAt];
        found = true;
        break;
      }
    }
    if (found) continue;
    // The scan goes on to the end of the record without meeting the label.
    if (lacking) {
      answer.raises = lacking;
      continue;
    }
    for (size_t labelAt : labelPositions_) {
      if (!values[labelAt].empty()) {
        answer.label = values[labelAt];
        break;
      }
    }
  }
  if (lacking) firstShort_ = lacking;
}

std::string ReferenceLookup::Index::Lookup(std::string_view codeValue) const {
  const auto it = answers_.find(std::string(codeValue));
  if (it == answers_.end()) {
    if (firstShort_) RaiseShort(*firstShort_);
    return std::string(kUnknownLabel);
  }
  const Answer& answer = it->second;
  if (firstShort_ && firstShort_->record < answer.record) RaiseShort(*firstShort_);
  if (answer.raises) RaiseShort(*answer.raises);
  return answer.label;
}

void ReferenceLookup::Index::RaiseShort(const ShortRecord& at) const {
  // Line numbers count the header as line 1.
  throw platform::ListIndexError(
      "Index de liste hors limites (" + std::to_string(at.position) + ") : la ligne " +
      std::to_string(at.record + 2) + " de \"" + fileName_ +
      "\" a moins de valeurs que de colonnes. Corrigez ou exportez de nouveau ce fichier.");
}

struct ReferenceLookup::Cache {
  struct Entry {
    std::string nativePath;  // the file found for the name
    FileStamp stamp;
    Index index;
    uint64_t checkedAt;  // the check round in which its stamp was last compared
  };
  std::mutex mutex;
  std::unordered_map<std::string, Entry> entries;
  uint64_t checkRound = 0;
  int filesRead = 0;
};

ReferenceLookup::ReferenceLookup() : cache_(std::make_unique<Cache>()) {}
ReferenceLookup::~ReferenceLookup() = default;

std::string ReferenceLookup::LookupLabel(const std::string& exportFolder,
                                         std::string_view referenceFile,
                                         std::string_view codeColumn,
                                         std::string_view codeValue,
                                         std::string_view labelColumn) {
  std::string key = platform::AddBackslash(exportFolder);
  key += referenceFile;
  for (std::string_view part : {codeColumn, labelColumn}) {
    key += '\0';
    key += part;
  }
  std::lock_guard lock(cache_->mutex);
  auto it = cache_->entries.find(key);
  if (it != cache_->entries.end()) {
    Cache::Entry& entry = it->second;
    if (entry.checkedAt == cache_->checkRound) return entry.index.Lookup(codeValue);
    const std::optional<FileStamp> stamp = StampOf(entry.nativePath);
    if (stamp && *stamp == entry.stamp) {
      entry.checkedAt = cache_->checkRound;
      return entry.index.Lookup(codeValue);
    }
    cache_->entries.erase(it);
  }
  // A file of Windows origin may differ from its name in letter case.
  const std::string path = platform::ResolveFileName(
      platform::AddBackslash(exportFolder) + std::string(referenceFile));
  std::string nativePath = path;
  // Taken before reading: a change made during the reading shows next time.
  const std::optional<FileStamp> stamp = StampOf(nativePath);
  // Raises the reader's file error when the file cannot be read.
  Index index = Index::Build(path, referenceFile, codeColumn, labelColumn);
  ++cache_->filesRead;
  if (!stamp) return index.Lookup(codeValue);
  it = cache_->entries
           .emplace(std::move(key), Cache::Entry{std::move(nativePath), *stamp, std::move(index), cache_->checkRound})
           .first;
  return it->second.index.Lookup(codeValue);
}

void ReferenceLookup::CheckFilesAgain() {
  std::lock_guard lock(cache_->mutex);
  ++cache_->checkRound;
}

void ReferenceLookup::Clear() {
  std::lock_guard lock(cache_->mutex);
  cache_->entries.clear();
}

int ReferenceLookup::FilesRead() const {
  std::lock_guard lock(cache_->mutex);
  return cache_->filesRead;
}

namespace {

ReferenceLookup& ProcessLookup() {
  static ReferenceLookup lookup;
  return lookup;
}

}  // namespace

std::string LookupLabel(const std::string& exportFolder, std::string_view referenceFile,
                        std::string_view codeColumn, std::string_view codeValue,
                        std::string_view labelColumn) {
  return ProcessLookup().LookupLabel(exportFolder, referenceFile, codeColumn, codeValue, labelColumn);
}

void CheckReferenceFilesAgain() { ProcessLookup().CheckFilesAgain(); }

}  // namespace exportfiles
