#include "foundation/InstanceLock.h"

#include "foundation/FileUtils.h"
#include "foundation/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace Tr {

namespace {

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

// Removes the folder's files and links; its folders stay.
void removeFiles(int dir)
{
    DIR* entries = fdopendir(dup(dir));
    if (entries == nullptr)
        return;
    while (dirent* entry = readdir(entries))
        (void)unlinkat(dir, entry->d_name, 0);
    closedir(entries);
}

// The user's own folder that others may read but not change (restored from a
// copy, say) is made private again, without the files that others may have
// opened meanwhile; one that others could write may hold files of theirs, so it
// stays as it is.
void makePrivateAgain(BString const& folder)
{
    int fd = openFolder(folder);
    struct stat info;
    if (fd >= 0 && fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0
        && (info.st_mode & 022) == 0 && fchmod(fd, 0700) == 0)
        removeFiles(fd);
    if (fd >= 0)
        close(fd);
}

// A file that nobody else can have opened: a regular file of the user's, closed
// to everybody else.
bool isPrivateFile(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// The lock file in the folder, made when missing and replaced when it is not
// private or cannot be opened (a link, another's); sticky, as the runtime
// folder's clean-up asks of files it must keep.
int openLockFile(int dir, char const* name)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = openat(dir, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EACCES && errno != ELOOP)
            return -1;
        if (fd >= 0 && isPrivateFile(fd) && fchmod(fd, S_ISVTX | 0600) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        (void)unlinkat(dir, name, 0);
    }
    return -1;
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
    fd = openLockFile(dir, name.toUTF8());
    close(dir);
    if (fd < 0)
        return Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Acquired;
    bool held = errno == EWOULDBLOCK;
    release();
    return held ? HeldElsewhere : Unavailable;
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
// it, so the other gets both.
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
