#include "foundation/InstanceLock.h"

#include "FileTestSupport.h"
#include "SystemCallStops.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/file.h>
#include <sys/xattr.h>

#include <csignal>
#include <cstdio>
#include <fstream>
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

// A process that runs the action, tells its result and waits until it is
// killed at the end of the scope.
class Child
{
public:
    explicit Child(std::function<char()> const& action)
    {
        int ends[2] = {-1, -1};
        pid = pipe(ends) == 0 ? fork() : -1;
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            char result = action();
            (void)!write(ends[1], &result, 1);
            pause();
            _exit(0);
        }
        told = ends[0];
        close(ends[1]);
    }
    ~Child()
    {
        if (pid > 0 && kill(pid, SIGKILL) == 0)
            waitpid(pid, nullptr, 0);
        close(told);
    }
    char result() const
    {
        char result = 0;
        return read(told, &result, 1) == 1 ? result : 0;
    }

private:
    pid_t pid;
    int told;
};

// Makes the process run as that user, unless it does already; dumpable, as a
// process started by the user is.
bool become(uid_t user)
{
    return user == geteuid() || (setgid(user) == 0 && setuid(user) == 0 && prctl(PR_SET_DUMPABLE, 1) == 0);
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
    InstanceLock lock(pathOf(dir.path()), "app.lock");
    {
        Child holder([&] { return "AHU"[(new InstanceLock(pathOf(dir.path()), "app.lock"))->acquire()]; });
        EXPECT_EQ('A', holder.result());
        EXPECT_EQ(InstanceLock::HeldElsewhere, lock.acquire());
    }
    EXPECT_EQ(InstanceLock::Acquired, lock.acquire());
}

// The runtime folder of the environment, else the user's one under the base;
// never one that others control, and never a relative one. The settings
// folder's own one is made private, also when others could write it, and
// refused when it is another user's or a link.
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
    EXPECT_EQ(own, settingsFolder());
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
// lock file cleaned away, or the folder made again for a new session; and
// whatever the home's locks folder becomes: opened to all, shared through an
// ACL, restored open to others, made writable to its group or to all. The
// user's /run/user/<uid> exists, as on every desktop; a runtime "" has none. A start that finds a lock held makes
// no lock file after it, and the home's lock file ends up private.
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
    auto restored = [](auto const& rt) { chmod((rt + "/../home/.settings/locks").c_str(), 0755); };
    auto chmodHome = [](char const* change) {
        return [change](auto const& rt) {
            (void)!system(("chmod -R " + std::string(change) + " " + rt + "/../home").c_str());
        };
    };
    // user::rwx user:65534:r-x group::--- mask::r-x other::---, as the system stores an ACL
    std::string const readable("\x02\0\0\0\x01\0\x07\0\xff\xff\xff\xff\x02\0\x05\0\xfe\xff\0\0"
                               "\x04\0\0\0\xff\xff\xff\xff\x10\0\x05\0\xff\xff\xff\xff\x20\0\0\0\xff\xff\xff\xff",
                               44);
    auto shared = [&](auto const& rt) {
        setxattr((rt + "/../home/.settings/locks").c_str(), "system.posix_acl_access", readable.data(), 44, 0);
    };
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
        {"runtime folder is the home's locks", "home/.settings/locks", nothing, "other", "home",
         InstanceLock::HeldElsewhere},
        {"opened to all", "rt", chmodHome("go+rX"), "other", "home", InstanceLock::HeldElsewhere},
        {"opened to all, no runtime", "rt", chmodHome("go+rX"), "", "home", InstanceLock::HeldElsewhere},
        {"restored", "rt", restored, "other", "home", InstanceLock::HeldElsewhere},
        {"restored, no runtime", "rt", restored, "", "home", InstanceLock::HeldElsewhere},
        {"made writable to its group", "rt", chmodHome("g+w"), "other", "home", InstanceLock::HeldElsewhere},
        {"opened to its group, no runtime", "rt", chmodHome("g+rwX"), "", "home", InstanceLock::HeldElsewhere},
        {"made writable to all", "rt", chmodHome("o+w"), "other", "home", InstanceLock::HeldElsewhere},
    };
    TempFolder probe;
    if (setxattr(probe.path().c_str(), "system.posix_acl_access", readable.data(), 44, 0) == 0)
        rows.insert(rows.end(), {{"shared", "rt", shared, "other", "home", InstanceLock::HeldElsewhere},
                                 {"shared, no runtime", "rt", shared, "", "home", InstanceLock::HeldElsewhere}});
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder dir;
        mkdir((dir / "run").c_str(), 0755);
        mkdir((dir / ("run/" + std::to_string(geteuid()))).c_str(), 0700);
        mkdir((dir / "rt").c_str(), 0700);
        mkdir((dir / "other").c_str(), 0700);
        InstanceLock::settingsLockFolder(pathOf(dir / "home/.settings"));
        auto lockWith = [&](char const* runtime, char const* home) {
            return std::make_unique<UserInstanceLock>("app.lock", pathOf(dir / runtime),
                                                      pathOf(dir / (*runtime ? "run" : "none")),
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
        EXPECT_EQ(std::filesystem::perms(S_ISVTX | 0600),
                  std::filesystem::status(dir / "home/.settings/locks/app.lock").permissions());
    }
}

// A lock file that someone else may have opened, and so may hold a lock on for
// ever, is replaced by a private one, as is one that cannot be locked (a link, a
// FIFO, another's file) and a private one that another user holds (opened while
// it was open to others); one that a process of the user holds stays. Where the
// holders cannot be seen, only a private file stays. As root, the user is
// "nobody" and root the other user, or the other way round.
TEST(InstanceLock, ALockFileOthersMayHaveOpenedIsReplaced)
{
    uid_t const user = geteuid() == 0 ? 65534 : geteuid();
    int const nobodyHolds = -1;
    struct Row {
        char const* what;
        mode_t folderMode;
        mode_t file;
        uid_t owner;
        uid_t user;
        int holder;
        bool holdersUnseen;
        InstanceLock::Result result;
    };
    std::vector<Row> rows = {
        {"a restored folder", 0755, S_IFREG | 0600, user, user, int(user), false, InstanceLock::HeldElsewhere},
        {"a file open to others", 0700, S_IFREG | 0644, user, user, int(user), false, InstanceLock::HeldElsewhere},
        {"a link", 0700, S_IFLNK, user, user, nobodyHolds, false, InstanceLock::Acquired},
        {"a FIFO", 0700, S_IFIFO | 0600, user, user, nobodyHolds, false, InstanceLock::Acquired},
    };
    if (geteuid() == 0)
        rows.insert(rows.end(), {
            {"held by another", 0700, S_IFREG | 0644, user, user, 0, false, InstanceLock::Acquired},
            {"another's file", 0700, S_IFREG | 0600, 0, user, 0, false, InstanceLock::Acquired},
            {"held by another, of root", 0700, S_IFREG | 0644, 0, 0, int(user), false, InstanceLock::Acquired},
            {"private, held by another", 0700, S_IFREG | 0600, user, user, 0, false, InstanceLock::Acquired},
            {"private, unseen", 0700, S_IFREG | 0600, user, user, int(user), true, InstanceLock::HeldElsewhere},
            {"open to others, unseen", 0700, S_IFREG | 0644, user, user, int(user), true, InstanceLock::Acquired},
        });
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder dir;
        std::string settings = dir / ".settings", locks = settings + "/locks", file = locks + "/app.lock";
        mkdir(settings.c_str(), 0700);
        mkdir(locks.c_str(), 0700);
        ASSERT_EQ(0, chown(settings.c_str(), row.user, row.user) + chown(locks.c_str(), row.user, row.user));
        ASSERT_EQ(0, S_ISLNK(row.file) ? symlink("elsewhere", file.c_str())
                                       : mknod(file.c_str(), row.file, 0) + chmod(file.c_str(), row.file & 0777)
                                             + chown(file.c_str(), row.owner, row.user));
        Child holder([&] {
            int fd = row.holder == nobodyHolds ? -1 : open(file.c_str(), O_RDONLY);
            return fd < 0 || (become(row.holder) && flock(fd, LOCK_SH) == 0) ? 'y' : 'n';
        });
        ASSERT_EQ('y', holder.result());
        chmod(locks.c_str(), row.folderMode);
        int const cannotHide = 98; // a machine that lets no process have a mount namespace of its own
        int result = FileTest::runInChild([&] {
            if (row.holdersUnseen
                && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || mount("/dev/null", "/proc/locks", nullptr, MS_BIND, nullptr) != 0))
                return cannotHide;
            return become(row.user)
                       ? InstanceLock(InstanceLock::settingsLockFolder(pathOf(settings)), "app.lock").acquire()
                       : 99;
        });
        if (result == cannotHide) {
            std::printf("%s: skipped, /proc/locks cannot be hidden here\n", row.what);
            continue;
        }
        EXPECT_EQ(row.result, result);
        struct stat info;
        ASSERT_EQ(0, lstat(file.c_str(), &info));
        bool taken = row.result == InstanceLock::Acquired;
        EXPECT_EQ(std::make_pair(taken ? S_IFREG | S_ISVTX | 0600 : row.file, taken ? row.user : row.owner),
                  std::make_pair(info.st_mode, info.st_uid));
    }
}

// Runs the action in a PID namespace of its own with a /proc of its own, whose
// /proc/locks shows only the locks of the action's processes, however many
// other processes hold; as a user other than root, inside a user namespace that
// maps the user to itself. Where the system makes none, the action runs with
// the system's /proc. The action's result.
int runWithOwnProc(std::function<int()> const& action)
{
    return FileTest::runInChild([&] {
        auto put = [](char const* path, std::string const& text) {
            return bool(std::ofstream(path) << text << std::flush);
        };
        std::string const user = std::to_string(geteuid()) + " ", group = std::to_string(getegid()) + " ";
        bool const own = unshare(CLONE_NEWNS | CLONE_NEWPID | (geteuid() != 0 ? CLONE_NEWUSER : 0)) == 0
                         && (geteuid() == 0
                             || (put("/proc/self/uid_map", user + user + "1") && put("/proc/self/setgroups", "deny")
                                 && put("/proc/self/gid_map", group + group + "1")));
        return FileTest::runInChild([&] {
            if (!own || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                std::printf("/proc/locks shows every process's locks here\n");
            return action();
        });
    });
}

// Of two starts at once, exactly one gets the editor, wherever the one is when
// the other starts: the one is stopped before each of its first system calls in
// turn, and the other runs whole there. So for one session and home, and for a
// home without a runtime folder whose locks folder must be made private again,
// whose lock file must be replaced first (open to others, a link), also while
// another user holds the locks folder's flock, or whose private lock file is
// opened to others just then. A start that must replace the lock file leaves
// it while another start of the user has its turn (here a process holding the
// locks folder's flock, which lets go at that system call). The starts read
// /proc/locks, whose length would otherwise decide how long the test takes.
TEST(InstanceLock, OfStartsAtOnceOneGetsTheEditor)
{
    int const firstCalls = 80; // where a start decides, before any wait for a turn ends
    TempFolder dir(FileTest::memoryFolder());
    std::string settings = dir / ".settings", locks = settings + "/locks", file = locks + "/app.lock";
    mkdir((dir / "rt").c_str(), 0700);
    auto nothing = [] {};
    auto openFile = [&] { chmod(file.c_str(), 0644); };
    auto link = [&] { (void)!(unlink(file.c_str()) + symlink("elsewhere", file.c_str())); };
    uid_t const noHolder = uid_t(-1);
    struct Row {
        char const* what;
        char const* runtime;
        std::function<void()> before, meanwhile;
        uid_t folderHolder; // holds the locks folder's flock from the start
        bool turnEnds;      // instead of another start, the holder lets go
    };
    std::vector<Row> rows = {
        {"one session and home", "rt", nothing, nothing, noHolder, false},
        {"a locks folder to make private", "", [&] { chmod(locks.c_str(), 0755); }, nothing, noHolder, false},
        {"a lock file open to others", "", openFile, nothing, noHolder, false},
        {"a link at the lock name", "", link, nothing, noHolder, false},
        {"a lock file opened to others just then", "", nothing, openFile, noHolder, false},
        {"another start's turn", "", openFile, nothing, geteuid(), true},
    };
    if (geteuid() == 0)
        rows.push_back({"a link, another user holding the folder", "", link, nothing, 65534, false});
    // A start that holds what it took until its process ends.
    auto start = [&](Row const& row) {
        auto* lock = new UserInstanceLock("app.lock", pathOf(dir / row.runtime), pathOf(dir / "none"),
                                          pathOf(settings));
        return "AHU"[lock->acquire()];
    };
    auto allRows = [&] {
        for (auto const& row : rows) {
            // Once the other start finds the editor held, the first has decided.
            char second = 'x';
            for (int stopAt = 1, stops = 1; stops >= stopAt && stopAt <= firstCalls && second != 'H'; ++stopAt) {
                SCOPED_TRACE(std::string(row.what) + ", at system call " + std::to_string(stopAt));
                InstanceLock::settingsLockFolder(pathOf(settings));
                row.before();
                struct stat judged {};
                lstat(file.c_str(), &judged);
                auto holder = std::make_unique<Child>([&] {
                    int folder = open(locks.c_str(), O_RDONLY | O_DIRECTORY), how = row.turnEnds ? LOCK_EX : LOCK_SH;
                    bool held = row.folderHolder == noHolder || (become(row.folderHolder) && flock(folder, how) == 0);
                    return held ? 'y' : 'n';
                });
                ASSERT_EQ('y', holder->result());
                int folder = open(locks.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                std::unique_ptr<Child> other;
                second = 'x';
                bool replacedInOthersTurn = false, done = false;
                stops = 0;
                bool watched = false;
                int first = FileTest::runInChildStoppingAtEachSystemCall(
                    [&] { return int(start(row)); },
                    [&] {
                        struct stat now {};
                        replacedInOthersTurn |= holder && row.turnEnds
                                                && (lstat(file.c_str(), &now) != 0 || now.st_ino != judged.st_ino);
                        // While the first start has its turn, the other waits for it (a second at most): it
                        // starts at the first system call after the turn instead.
                        if (++stops < stopAt || done || (!row.turnEnds && flock(folder, LOCK_SH | LOCK_NB) != 0))
                            return;
                        flock(folder, LOCK_UN);
                        done = true;
                        if (row.turnEnds)
                            return holder.reset();
                        row.meanwhile();
                        other = std::make_unique<Child>([&] { return start(row); });
                        second = other->result();
                    },
                    watched);
                close(folder);
                if (!watched)
                    return (void)std::printf("starts at once: skipped, no process can be stopped at system calls\n");
                EXPECT_EQ(1, (first == 'A') + (second == 'A')) << char(first) << second;
                EXPECT_FALSE(replacedInOthersTurn);
            }
        }
    };
    EXPECT_EQ(0, runWithOwnProc([&] {
        allRows();
        std::fflush(stdout);
        return ::testing::Test::HasFailure() ? 1 : 0;
    })) << "see the failures above";
}

} // namespace
