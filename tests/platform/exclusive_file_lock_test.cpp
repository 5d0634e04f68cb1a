// The lock a run holds on its base: one holder at a time, the file gone once
// released, and the lock of a process that died taken over.
#include "platform/exclusive_file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/files.h"
#include "tests/support/test_files.h"

namespace platform {
namespace {

using testing_support::TempFolder;

TEST(ExclusiveFileLockTest, OneHolderAtATimeAndTheFileGoesWithTheLock) {
  TempFolder folder;
  const std::string path = folder.File("QNIMPORT.LCK");
  {
    auto first = ExclusiveFileLock::TryAcquire(path);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(FileExists(path));
    // Another open file of the same process is refused like another process.
    EXPECT_EQ(ExclusiveFileLock::TryAcquire(path), nullptr);
  }
  EXPECT_FALSE(FileExists(path));
  EXPECT_NE(ExclusiveFileLock::TryAcquire(path), nullptr);
}

TEST(ExclusiveFileLockTest, ALockFileLeftByAProcessThatDiedIsTakenOver) {
  TempFolder folder;
  const std::string path = folder.File("QNIMPORT.LCK");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = ExclusiveFileLock::TryAcquire(path);
    const char answer = held ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    while (true) ::pause();  // killed while it holds the lock
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  EXPECT_EQ(ExclusiveFileLock::TryAcquire(path), nullptr);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(FileExists(path));
  EXPECT_NE(ExclusiveFileLock::TryAcquire(path), nullptr);
}

TEST(ExclusiveFileLockTest, AFolderThatCannotHoldTheFileIsAnError) {
  TempFolder folder;
  EXPECT_THROW(ExclusiveFileLock::TryAcquire(folder.File("missing/QNIMPORT.LCK")), FileError);
}

}  // namespace
}  // namespace platform
