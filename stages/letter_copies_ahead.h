// The letters' documents copied into the base's document folder on a thread
// of their own, while the stages before the letters run, so that the
// letters stage finds each document already in place.
//
//   StartLetterCopiesAhead(run);               // once the base is purged
//   ... the stages before the letters ...
//   if (run.LetterCopies && run.LetterCopies->TakeCopy(record, id, source, folder))
//     ... LET<id>.HED already holds that document ...
//   run.LetterCopies.reset();                  // end of the letters, or of the run
//
// The thread reads the letters' export file on its own and foresees each
// letter's number as the stage gives it when no row is refused: the
// letters whose document the stage will find, counted. Each document goes
// to "LET" + number + ".HED" only when no file has that name yet, so that
// nothing is replaced before the stage would replace it. The stage takes a
// copy only when it is the same document under the number the stage gives;
// at the first letter where the two part (a refused row, a folder changed
// during the run) the thread is stopped and the stage copies the rest
// itself, as it does a document the thread could not copy. A stage that
// takes every copy and a stage that copies every document itself leave the
// same files, errors included: the stage's own copy meets them at their
// letter.
//
// The end (Finish or the destructor) stops the thread, waits for it and
// removes every copy the stage did not take and did not make itself; an
// undo of the run comes after it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace stages {

class RunContext;

class LetterCopiesAhead {
 public:
  // Starts the thread on the letters of `exportFile`, their documents in
  // `lettersFolder`, the copies into `documentFolder` (with its separator).
  // Raises std::system_error when no thread can be started.
  LetterCopiesAhead(std::string exportFile, std::string lettersFolder, std::string documentFolder);
  ~LetterCopiesAhead();
  LetterCopiesAhead(const LetterCopiesAhead&) = delete;
  LetterCopiesAhead& operator=(const LetterCopiesAhead&) = delete;

  // Whether the document of the letters file's `record`th record (from 1),
  // found at `source` and numbered `id` by the stage, is already copied to
  // `documentFolder` + "LET" + id + ".HED"; waits for the thread to have
  // dealt with that record. When it is, the copy is the stage's from now
  // on. When not, the stage copies it itself, under that name.
  bool TakeCopy(int64_t record, int id, const std::string& source, const std::string& documentFolder);

  // Stops the thread, waits for it and removes the copies not taken.
  void Finish() noexcept;

 private:
  // What the thread did with one record.
  struct Copy {
    int number = 0;      // the number foreseen; 0: no document found
    std::string source;  // the document found
    bool made = false;   // copied to LET<number>.HED, a file it created
    bool taken = false;
  };

  void CopyAll() noexcept;
  void CopyEach();
  // Whether to go on after publishing one record's copy.
  bool Publish(Copy copy);
  // Stops the thread and waits for it; `lock` is released meanwhile.
  void Stop(std::unique_lock<std::mutex>& lock);
  // Once the thread is stopped.
  void RemoveCopiesNotTaken();
  std::string CopyPath(int number) const;

  const std::string exportFile_;
  const std::string lettersFolder_;
  const std::string documentFolder_;

  std::mutex mutex_;
  std::condition_variable published_;
  std::vector<Copy> copies_;  // by record
  bool ended_ = false;        // the thread publishes nothing more
  bool stopping_ = false;
  bool parted_ = false;  // the stage copies on its own from now on
  std::thread thread_;
};

// Starts the copies of the run's letters when the run reaches its files
// through the machine's disk (a disk of the tests counts calls in the order
// they come: there the stage copies every document itself), and when a
// thread can be started.
void StartLetterCopiesAhead(RunContext& run);

}  // namespace stages
