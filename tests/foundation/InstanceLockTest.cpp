#include "foundation/InstanceLock.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <sys/file.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

using FileTest::TempFolder;
using Tr::BString;
using Tr::InstanceLock;
using Tr::UserInstanceLock;

namespace {

BString pathOf(std::string const& path)
{
    return BString(path.c_str());
}

TEST(InstanceLock, OneHolderPerFolderAndName)
{
    TempFolder dir;
    std::string locks = dir / "locks";
    mkdir(locks.c_str(), 0700);
    mkdir((dir / "other").c_str(), 0700);
    InstanceLock first(pathOf(locks), "app.lock");
    InstanceLock second(pathOf(locks), "app.lock");
    InstanceLock otherName(pathOf(locks), "tool.lock");
    InstanceLock otherFolder(pathOf(dir / "other"), "app.lock");
    EXPECT_EQ(InstanceLock::Acquired, first.acquire());
    EXPECT_EQ(InstanceLock::Acquired, first.acquire());
    EXPECT_EQ(InstanceLock::HeldElsewhere, second.acquire());
    EXPECT_EQ(InstanceLock::Acquired, otherName.acquire());
    EXPECT_EQ(InstanceLock::Acquired, otherFolder.acquire());
    first.release();
    EXPECT_EQ(InstanceLock::Acquired, second.acquire());
}

// The folder is checked where the file is made: one that others may use, a link
// (to a private folder even), another user's, a relative or a missing one holds
// no lock, and nothing is made in it.
TEST(InstanceLock, OnlyAPrivateFolderOfTheUserHoldsIt)
{
    TempFolder dir;
    std::string open = dir / "open", hers = dir / "hers", own = dir / "own";
    mkdir(open.c_str(), 0755);
    mkdir(hers.c_str(), 0700);
    mkdir(own.c_str(), 0700);
    symlink(own.c_str(), (dir / "link").c_str());
    std::vector<std::string> refused = {open, dir / "link", dir / "none", "", "relative"};
    if (geteuid() == 0 && chown(hers.c_str(), 65534, 65534) == 0)
        refused.push_back(hers);
    for (auto const& folder : refused) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(InstanceLock::Unavailable, InstanceLock(pathOf(folder), "app.lock").acquire());
    }
    EXPECT_EQ(0u, FileTest::entryCount(open) + FileTest::entryCount(hers) + FileTest::entryCount(own));
}

// The lock goes with its process, also one that is killed.
TEST(InstanceLock, AKilledHolderLeavesItFree)
{
    TempFolder dir;
    chmod(dir.path().c_str(), 0700);
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t holder = fork();
    if (holder == 0) {
        InstanceLock lock(pathOf(dir.path()), "app.lock");
        char held = lock.acquire() == InstanceLock::Acquired ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        pause();
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(1, read(ready[0], &held, 1));
    EXPECT_EQ('y', held);
    InstanceLock lock(pathOf(dir.path()), "app.lock");
    EXPECT_EQ(InstanceLock::HeldElsewhere, lock.acquire());
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(InstanceLock::Acquired, lock.acquire());
    close(ready[0]);
    close(ready[1]);
}

// The runtime folder of the environment, else the user's one under the base;
// never one that others control, and never a relative one. The settings
// folder's own one is made private, or refused when others may write it.
TEST(InstanceLock, FoldersFollowTheRuntimeConvention)
{
    TempFolder dir;
    std::string runtime = dir / "runtime";
    std::string userRuntime = dir / ("run/" + std::to_string(geteuid()));
    std::string settings = dir / "home/.settings";
    std::string own = settings + "/locks";
    auto folder = [&](std::string const& given) {
        return std::string(InstanceLock::runtimeLockFolder(pathOf(given), pathOf(dir / "run")).c_str());
    };
    auto settingsFolder = [&] { return std::string(InstanceLock::settingsLockFolder(pathOf(settings)).c_str()); };

    EXPECT_EQ("", folder(""));
    mkdir((dir / "run").c_str(), 0755);
    mkdir(userRuntime.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    EXPECT_EQ(runtime, folder(runtime));
    EXPECT_EQ(userRuntime, folder(std::filesystem::relative(runtime).string()));
    chmod(runtime.c_str(), 0755);
    EXPECT_EQ(userRuntime, folder(runtime));
    chmod(userRuntime.c_str(), 0711);
    EXPECT_EQ("", folder(runtime));

    EXPECT_EQ(own, settingsFolder());
    struct stat info;
    chmod(own.c_str(), 0755);
    EXPECT_EQ(own, settingsFolder());
    ASSERT_EQ(0, stat(own.c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 07777);
    chmod(own.c_str(), 0777);
    EXPECT_EQ("", settingsFolder());
    rmdir(own.c_str());
    symlink(runtime.c_str(), own.c_str());
    EXPECT_EQ("", settingsFolder());
    if (geteuid() == 0) {
        unlink(own.c_str());
        mkdir(own.c_str(), 0700);
        ASSERT_EQ(0, chown(own.c_str(), 65534, 65534));
        EXPECT_EQ("", settingsFolder());
        chmod(runtime.c_str(), 0700);
        ASSERT_EQ(0, chown(runtime.c_str(), 65534, 65534));
        EXPECT_EQ("", folder(runtime));
    }
}

// One editor per home and per user session, whatever becomes of the runtime
// folder meanwhile: made after the start (the toolkit's helpers make it), its
// lock file cleaned away, or the folder made again for a new session. The user's
// /run/user/<uid> exists, as on every desktop. A start that finds a lock held
// makes no lock file after it.
TEST(InstanceLock, OneEditorPerHomeWhateverBecomesOfTheRuntimeFolder)
{
    struct Row {
        char const* what;
        char const* firstRuntime;
        std::function<void(std::string const& runtime)> meanwhile;
        char const* secondRuntime;
        char const* secondHome;
        InstanceLock::Result second;
    };
    auto nothing = [](std::string const&) {};
    std::vector<Row> rows = {
        {"made after the start", "later", [](auto const& rt) { mkdir(rt.c_str(), 0700); }, "later", "home",
         InstanceLock::HeldElsewhere},
        {"lock file removed", "rt", [](auto const& rt) { unlink((rt + "/app.lock").c_str()); }, "rt", "home",
         InstanceLock::HeldElsewhere},
        {"made again",
         "rt",
         [](auto const& rt) {
             std::filesystem::remove_all(rt);
             mkdir(rt.c_str(), 0700);
         },
         "rt", "home", InstanceLock::HeldElsewhere},
        {"another session, same home", "rt", nothing, "other", "home", InstanceLock::HeldElsewhere},
        {"same session, another home", "rt", nothing, "rt", "elsewhere", InstanceLock::HeldElsewhere},
        {"another session and home", "rt", nothing, "other", "elsewhere", InstanceLock::Acquired},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder dir;
        mkdir((dir / "run").c_str(), 0755);
        mkdir((dir / ("run/" + std::to_string(geteuid()))).c_str(), 0700);
        mkdir((dir / "rt").c_str(), 0700);
        mkdir((dir / "other").c_str(), 0700);
        auto lockWith = [&](char const* runtime, char const* home) {
            return std::make_unique<UserInstanceLock>("app.lock", pathOf(dir / runtime), pathOf(dir / "run"),
                                                      pathOf(dir / home + "/.settings"));
        };
        auto first = lockWith(row.firstRuntime, "home");
        ASSERT_EQ(InstanceLock::Acquired, first->acquire());
        row.meanwhile(dir / row.firstRuntime);
        EXPECT_EQ(row.second, lockWith(row.secondRuntime, row.secondHome)->acquire());
        EXPECT_FALSE(row.second == InstanceLock::HeldElsewhere
                     && std::filesystem::exists(dir / "elsewhere/.settings/locks/app.lock"));
        first.reset();
        EXPECT_EQ(InstanceLock::Acquired, lockWith(row.secondRuntime, row.secondHome)->acquire());
    }
}

// A lock file that someone else may have opened, and so may hold a lock on for
// ever, is replaced: the files of a locks folder that was open to others, and a
// lock file open to others or of another owner. Here the test holds them.
TEST(InstanceLock, ALockFileOthersMayHaveOpenedIsReplaced)
{
    struct Row {
        char const* what;
        mode_t folderMode;
        mode_t fileMode;
        uid_t owner;
    };
    std::vector<Row> rows = {{"a restored folder", 0755, 0600, geteuid()}, {"a file open to others", 0700, 0644, geteuid()}};
    if (geteuid() == 0)
        rows.push_back({"another's file", 0700, 0600, 65534});
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder dir;
        std::string settings = dir / ".settings", file = settings + "/locks/app.lock";
        mkdir(settings.c_str(), 0700);
        mkdir((settings + "/locks").c_str(), row.folderMode);
        int stranger = open(file.c_str(), O_RDWR | O_CREAT, row.fileMode);
        ASSERT_EQ(0, fchmod(stranger, row.fileMode));
        ASSERT_EQ(0, fchown(stranger, row.owner, -1));
        ASSERT_EQ(0, flock(stranger, LOCK_SH));
        InstanceLock lock(InstanceLock::settingsLockFolder(pathOf(settings)), "app.lock");
        EXPECT_EQ(InstanceLock::Acquired, lock.acquire());
        struct stat info;
        ASSERT_EQ(0, stat(file.c_str(), &info));
        EXPECT_EQ(S_ISVTX | 0600u, info.st_mode & 07777);
        EXPECT_EQ(geteuid(), info.st_uid);
        close(stranger);
    }
}

} // namespace
