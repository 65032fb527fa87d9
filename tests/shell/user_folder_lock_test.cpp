// The per-user folder's lock: one holder at a time, and the operating system frees it when
// the holder dies, however it dies.
#include "shell/user_folder_lock.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using outcome = user_folder_lock::outcome;

TEST(UserFolderLock, OneHolderAtATimeAndAFolderThatCannotHoldTheFile) {
    temp_folder dir;
    const std::string folder = dir.path().string() + "/";
    // second is declared outside the block so it outlives first and can try again after first is
    // destroyed.
    user_folder_lock second;
    {
        user_folder_lock first;
        EXPECT_EQ(first.take(folder), outcome::taken);
        EXPECT_EQ(first.take(folder), outcome::taken);  // taking again keeps it
        // While first holds the folder, any other holder is refused.
        EXPECT_EQ(second.take(folder), outcome::held);
    }
    // first's destructor at the end of the block released the lock, so second now gets it.
    EXPECT_EQ(second.take(folder), outcome::taken);
    user_folder_lock nowhere;
    // A subfolder that does not exist cannot hold the lock file, so the result is unlockable and
    // not held.
    EXPECT_EQ(nowhere.take(folder + "missing/"), outcome::unlockable);
}

TEST(UserFolderLock, AKilledHolderLeavesTheFolderFree) {
    temp_folder dir;
    const std::string folder = dir.path().string() + "/";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        user_folder_lock lock;
        // The child sends one byte to report whether it took the lock.
        const char taken = lock.take(folder) == outcome::taken ? 'y' : 'n';
        (void)!write(ready[1], &taken, 1);
        // The child waits forever, so only the kill ends it and it never returns into the test's
        // code.
        for (;;) pause();
    }
    char taken = 0;
    // This blocking read waits until the child holds the lock before the parent tries it.
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(taken, 'y');
    user_folder_lock mine;
    EXPECT_EQ(mine.take(folder), outcome::held);
    kill(holder, SIGKILL);
    // Reaping the child makes sure it is dead before the next take expects the lock to be free.
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(mine.take(folder), outcome::taken);
}

}  // namespace
