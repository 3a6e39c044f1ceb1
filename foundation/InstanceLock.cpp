#include "foundation/InstanceLock.h"

#include "foundation/FileUtils.h"
#include "foundation/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

namespace Tr {

namespace {

// Attempts at the lock name, each of which another start can make fail by
// changing the name meanwhile.
int const attempts = 8;

// Waits of a millisecond for another start of the user that replaces a lock file.
int const folderWaits = 1000;

// The folder itself, not a link to one; -1 for a relative path.
int openFolder(BString const& folder)
{
    return folder.startsWith('/') ? open(folder.toUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
}

// The folder, when only this user can change it: owned by the user and not
// open to anybody else; -1 otherwise.
int openPrivateFolder(BString const& folder)
{
    int fd = openFolder(folder);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 077) != 0)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

bool isPrivateFolder(BString const& folder)
{
    int fd = openPrivateFolder(folder);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// The user's own folder that others may use (restored from a copy, opened with
// chmod or an ACL, made writable to a group) is made private again; its files
// stay, as acquire judges each, whoever made them.
void makePrivateAgain(BString const& folder)
{
    int fd = openFolder(folder);
    struct stat info;
    if (fd >= 0 && fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0)
        (void)fchmod(fd, 0700);
    if (fd >= 0)
        close(fd);
}

bool sameFile(struct stat const& one, struct stat const& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether the name in the folder refers to that file.
bool isAt(int dir, char const* name, struct stat const& file)
{
    struct stat info;
    return fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(info, file);
}

// A file that nobody else can have opened: a regular file of the user's, closed
// to everybody else (which also closes it to the entries of an ACL).
bool isPrivateFile(struct stat const& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// Who holds a lock on a file, in the order in which they count: nobody that can
// be seen (a process hidden by /proc, the locks unreadable), another user's
// process, or a process of this user that has it open.
enum Holder { Unseen, Another, Own };

// Whose the process is that /proc/locks names as a holder of the file: this
// user's when it runs as this user (its effective user, from its status) and
// has the file open; another user's when it runs as another.
Holder holderIs(long pid, struct stat const& file)
{
    std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line) && line.compare(0, 4, "Uid:") != 0) {
    }
    unsigned long effective = 0;
    if (std::sscanf(line.c_str(), "Uid: %*u %lu", &effective) != 1)
        return Unseen;
    if (effective != geteuid())
        return Another;
    DIR* fds = opendir((proc + "/fd").c_str());
    bool found = false;
    struct stat info;
    for (dirent* entry = fds != nullptr ? readdir(fds) : nullptr; entry != nullptr && !found; entry = readdir(fds))
        found = fstatat(dirfd(fds), entry->d_name, &info, 0) == 0 && sameFile(info, file);
    if (fds != nullptr)
        closedir(fds);
    return found ? Own : Unseen;
}

// Who holds a flock on the file. /proc/locks gives each holder's pid and the
// file's inode (its device may be another than fstat's), so a holder of this
// user's is asked whether it has this file open.
Holder holderOf(struct stat const& file)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    Holder holder = Unseen;
    while (holder != Own && std::getline(locks, line)) {
        char kind[8] = "";
        long pid = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*d: %7s %*s %*s %ld %*x:%*x:%lu", kind, &pid, &inode) == 3
            && std::strcmp(kind, "FLOCK") == 0 && inode == file.st_ino)
            holder = std::max(holder, holderIs(pid, file));
    }
    return holder;
}

enum Step { Taken, Held, Failed, Changed };

// A random name for a new file beside the lock file, so that no other start
// uses it.
std::string temporaryName(char const* name)
{
    unsigned long long random = 0;
    (void)!getrandom(&random, sizeof random, 0);
    return "." + std::string(name) + "." + std::to_string(random);
}

// A new lock file under a name of its own: private to the user, sticky (as the
// runtime folder's clean-up asks of files it must keep), and locked.
int makeLockedFile(int dir, std::string const& name)
{
    int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && (fchmod(fd, S_ISVTX | 0600) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)) {
        (void)unlinkat(dir, name.c_str(), 0);
        close(fd);
        fd = -1;
    }
    return fd;
}

// Puts a new lock file in place of the file `old` at the lock name, never in
// place of another: it is exchanged with what the name holds, and exchanged
// back when that was not `old` (another start replaced it first, with a file it
// may hold). Where the file system cannot exchange, it is renamed over the name.
Step exchangeLockFile(int dir, char const* name, struct stat const& old, int& fd)
{
    std::string temporary = temporaryName(name);
    int fresh = makeLockedFile(dir, temporary);
    if (fresh < 0)
        return Failed;
    bool exchanged = renameat2(dir, temporary.c_str(), dir, name, RENAME_EXCHANGE) == 0;
    if (!exchanged && errno == EINVAL && renameat(dir, temporary.c_str(), dir, name) == 0) {
        fd = fresh;
        return Taken;
    }
    if (exchanged && isAt(dir, temporary.c_str(), old)) {
        (void)unlinkat(dir, temporary.c_str(), 0);
        fd = fresh;
        return Taken;
    }
    if (!exchanged || renameat2(dir, temporary.c_str(), dir, name, RENAME_EXCHANGE) == 0)
        (void)unlinkat(dir, temporary.c_str(), 0);
    close(fresh);
    return Changed;
}

// Waits a bounded time for the folder's own flock, under which this user's
// starts replace lock files one at a time; false when a process that is not
// this user's holds it (one that opened the folder while it could): three times
// the flock is refused and no holder of this user's is seen (one that has just
// let it go is not waited for: the flock is tried again at once).
bool lockFolder(int dir)
{
    struct stat info;
    int unseen = 0;
    for (int wait = 0; wait < folderWaits && unseen < 3; ++wait) {
        if (flock(dir, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK || fstat(dir, &info) != 0)
            return false;
        if (holderOf(info) == Own)
            usleep(1000);
        else
            ++unseen;
    }
    return false;
}

// Replaces the file `old` while it is still at the lock name, in turn with the
// other starts of this user: of two or more at once, one replaces it and the
// others find the name changed. Where another user holds the folder's flock,
// only the exchange keeps two starts at once from both replacing it.
Step replaceLockFile(int dir, char const* name, struct stat const& old, int& fd)
{
    bool inTurn = lockFolder(dir);
    Step step = isAt(dir, name, old) ? exchangeLockFile(dir, name, old, fd) : Changed;
    if (inTurn)
        (void)flock(dir, LOCK_UN);
    return step;
}

// The file at the lock name, made when missing; one that cannot be opened for
// writing (a link, another's) is opened only as a path, to be judged.
int openLockName(int dir, char const* name, bool& pathOnly)
{
    int fd = openat(dir, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    pathOnly = fd < 0 && (errno == EACCES || errno == ELOOP);
    return pathOnly ? openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC) : fd;
}

// One attempt at the lock file: taken when locked while the name still refers
// to it and nobody else can have opened it; held elsewhere when a process of
// this user is found to hold it, or when the file is private and no holder is
// seen (one hidden from this user); else replaced. Changed when the name
// changed meanwhile.
Step lockAtName(int dir, char const* name, int& fd)
{
    bool pathOnly = false;
    int file = openLockName(dir, name, pathOnly);
    struct stat info;
    if (file < 0 || fstat(file, &info) != 0) {
        if (file >= 0)
            close(file);
        return Failed;
    }
    bool locked = !pathOnly && flock(file, LOCK_EX | LOCK_NB) == 0;
    bool heldElsewhere = !pathOnly && !locked && errno == EWOULDBLOCK;
    Holder holder = heldElsewhere || pathOnly ? holderOf(info) : Unseen;
    Step step = Failed;
    if (locked && !isAt(dir, name, info)) {
        step = Changed;
    } else if (locked && isPrivateFile(info) && fchmod(file, S_ISVTX | 0600) == 0) {
        fd = std::exchange(file, -1);
        step = Taken;
    } else if (holder == Own || (heldElsewhere && isPrivateFile(info) && holder == Unseen)) {
        step = Held;
    } else if (locked || heldElsewhere || pathOnly) {
        step = replaceLockFile(dir, name, info, fd);
    }
    if (file >= 0)
        close(file);
    return step;
}

BString runtimeFolder()
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr ? BString(runtime) : BString();
}

} // namespace

InstanceLock::InstanceLock(BString const& folder, BString const& name)
    : folder(folder), name(name)
{
}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Result InstanceLock::acquire()
{
    if (fd >= 0)
        return Acquired;
    int dir = openPrivateFolder(folder);
    if (dir < 0)
        return Unavailable;
    Step step = Changed;
    for (int attempt = 0; attempt < attempts && step == Changed; ++attempt)
        step = lockAtName(dir, name.toUTF8(), fd);
    close(dir);
    return step == Taken ? Acquired : step == Held ? HeldElsewhere : Unavailable;
}

void InstanceLock::release()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

BString InstanceLock::runtimeLockFolder(BString const& runtime, BString const& runBase)
{
    if (isPrivateFolder(runtime))
        return runtime;
    BString userRuntime = runBase + "/" + BString::fromInt(static_cast<unsigned int>(geteuid()));
    return isPrivateFolder(userRuntime) ? userRuntime : BString();
}

BString InstanceLock::settingsLockFolder(BString const& settings)
{
    BString own = settings + "/locks";
    ForceDirectories(settings);
    mkdir(own.toUTF8(), 0700);
    makePrivateAgain(own);
    return isPrivateFolder(own) ? own : BString();
}

UserInstanceLock::UserInstanceLock(BString const& name)
    : UserInstanceLock(name, runtimeFolder(), "/run/user", getPexaSettingsBaseDir())
{
}

UserInstanceLock::UserInstanceLock(BString const& name, BString const& runtime, BString const& runBase,
                                   BString const& settings)
    : UserInstanceLock(name, InstanceLock::runtimeLockFolder(runtime, runBase), InstanceLock::settingsLockFolder(settings))
{
}

// A runtime folder that is the settings folder's lock folder holds just the one lock.
UserInstanceLock::UserInstanceLock(BString const& name, BString const& sessionFolder, BString const& homeFolder)
    : session(sessionFolder == homeFolder ? BString() : sessionFolder, name), home(homeFolder, name)
{
}

// The session's lock first, then the home's, stopping at the first one held:
// of two starts at once, the one that finds a lock held has taken none after
// it, so the other can get both.
InstanceLock::Result UserInstanceLock::acquire()
{
    bool acquired = false;
    for (InstanceLock* lock : {&session, &home}) {
        InstanceLock::Result result = lock->acquire();
        if (result == InstanceLock::HeldElsewhere) {
            session.release();
            home.release();
            return InstanceLock::HeldElsewhere;
        }
        acquired = acquired || result == InstanceLock::Acquired;
    }
    return acquired ? InstanceLock::Acquired : InstanceLock::Unavailable;
}

} // namespace Tr
