#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "TempFolder.h"
#include "core/sys/MultiRunCheck.h"

namespace orvo {
namespace {

// Runs the check in a child process; its exit status says what the child saw:
// 0 first instance, 1 second instance, 2 no lock at all.
int CheckInChild(const std::string& lockPath) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        MultiRunCheck check(lockPath);
        ::_exit(check.isMutexCreated ? (check.isFirstInstance ? 0 : 1) : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MultiRunCheck, OneHolderAtATime) {
    test::TempFolder dir;
    const std::string lock = dir / "OrvoImageConverter.lock";
    {
        MultiRunCheck first(lock);
        EXPECT_TRUE(first.isMutexCreated);
        EXPECT_TRUE(first.isFirstInstance);
        EXPECT_GE(first.mutex, 0);
        EXPECT_EQ(1, CheckInChild(lock));
        MultiRunCheck second(lock);  // a second open in this process is refused as well
        EXPECT_TRUE(second.isMutexCreated);
        EXPECT_FALSE(second.isFirstInstance);
        EXPECT_EQ(-1, second.mutex);
    }
    EXPECT_EQ(0, CheckInChild(lock));  // released with the holder
}

TEST(MultiRunCheck, KilledHolderReleasesTheLock) {
    test::TempFolder dir;
    const std::string lock = dir / "OrvoImageConverter.lock";
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t holder = ::fork();
    if (holder == 0) {
        MultiRunCheck check(lock);
        const char c = check.isFirstInstance ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(1, ::read(ready[0], &c, 1));
    ::close(ready[0]);
    EXPECT_EQ('y', c);
    {
        MultiRunCheck blocked(lock);
        EXPECT_FALSE(blocked.isFirstInstance);
    }
    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);
    MultiRunCheck after(lock);
    EXPECT_TRUE(after.isFirstInstance);
}

TEST(MultiRunCheck, RefusesLinksAndOddFiles) {
    test::TempFolder dir;
    const std::string lock = dir / "OrvoImageConverter.lock";
    ASSERT_EQ(0, ::symlink((dir / "elsewhere").c_str(), lock.c_str()));
    {
        MultiRunCheck check(lock);
        EXPECT_FALSE(check.isMutexCreated);
        EXPECT_FALSE(check.isFirstInstance);
    }
    EXPECT_FALSE(test::Exists(dir / "elsewhere"));

    // A FIFO would block a plain open for ever.
    ASSERT_EQ(0, ::unlink(lock.c_str()));
    ASSERT_EQ(0, ::mkfifo(lock.c_str(), 0666));
    MultiRunCheck check(lock);
    EXPECT_FALSE(check.isMutexCreated);
}

// The lock file is the user's alone: made 0600 whatever the umask, and one that another user
// owns is not used.
TEST(MultiRunCheck, LockFileIsPrivate) {
    test::TempFolder dir;
    const std::string lock = LockPathIn(dir.path());
    EXPECT_EQ(dir / "OrvoImageConverter.lock", lock);
    const mode_t saved = ::umask(0);
    {
        MultiRunCheck check(lock);
        EXPECT_TRUE(check.isFirstInstance);
    }
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(0, ::stat(lock.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);

    if (::geteuid() == 0) {
        ASSERT_EQ(0, ::chown(lock.c_str(), 65534, 65534));
        MultiRunCheck check(lock);
        EXPECT_FALSE(check.isMutexCreated);
    }
}

}  // namespace
}  // namespace orvo
