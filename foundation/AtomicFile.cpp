#include "foundation/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

namespace Tr {

namespace {

char const tempPrefix[] = ".dravik-";
char const tempSuffix[] = ".tmp";
char const accessAcl[] = "system.posix_acl_access";

// A descriptor, closed at the end of its scope.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd(fd) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }

private:
    int fd;
};

// Where a save goes: the folder that holds the file, reached once and held
// open, so that every step of the save happens in that one folder; the file's
// name there, and the file itself (opened as a path only) when there is one.
struct Destination {
    Fd folder;
    std::string name;
    Fd file;
    struct stat old {};
};

std::string inFolder(std::string const& folder, std::string const& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::deque<std::string> namesOf(std::string const& path)
{
    std::deque<std::string> names;
    for (std::string::size_type start = 0, slash = 0; start < path.size(); start = slash + 1) {
        slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            names.push_back(path.substr(start, slash - start));
    }
    return names;
}

Fd startOf(std::string const& path)
{
    return Fd(open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Walks a path one name at a time, as the kernel does ("..": the parent of the
// folder reached), but follows a symbolic link, wherever it stands in the path,
// only when it is this user's or root's: another user's link in a shared folder
// must not choose where a save goes. A followed link stays a link.
class PathWalk
{
public:
    explicit PathWalk(std::string const& path)
        : folder(startOf(path)), shown(path[0] == '/' ? "/" : ""), names(namesOf(path))
    {
    }

    // False with the reason when the path leads to no folder of a file.
    bool reach(Destination& destination, std::string& reason)
    {
        while (folder) {
            std::string name = std::move(names.front());
            names.pop_front();
            Fd entry(openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            bool const last = names.empty();
            struct stat info;
            if (!entry && errno == ENOENT && last) {
                destination.folder = std::move(folder);
                destination.name = name;
                return true;
            }
            if (!entry || fstat(entry.get(), &info) != 0)
                break;
            if (S_ISLNK(info.st_mode)) {
                if (!follow(entry.get(), info, inFolder(shown, name), reason))
                    return false;
            } else if (last) {
                destination = {std::move(folder), name, std::move(entry), info};
                return true;
            } else if (!S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                break;
            } else {
                folder = std::move(entry);
                shown = inFolder(shown, name);
            }
        }
        reason = std::strerror(errno);
        return false;
    }

private:
    // Puts the link's target before the names still to walk, from the link's
    // folder or, for an absolute one, from the root.
    bool follow(int link, struct stat const& info, std::string const& shownLink, std::string& reason)
    {
        int const maxLinks = 40; // as the kernel's path resolution
        if (info.st_uid != geteuid() && info.st_uid != 0) {
            reason = shownLink + " is a symbolic link of another user; a save does not follow it";
            return false;
        }
        char target[PATH_MAX];
        ssize_t size = readlinkat(link, "", target, sizeof target);
        if (++links > maxLinks || size <= 0) {
            reason = std::strerror(size <= 0 ? errno : ELOOP);
            return false;
        }
        std::string const path(target, static_cast<std::size_t>(size));
        std::deque<std::string> const targetNames = namesOf(path);
        names.insert(names.begin(), targetNames.begin(), targetNames.end());
        if (path[0] == '/') {
            folder = startOf(path);
            shown = "/";
        }
        if (names.empty())
            names.push_back(".");
        return true;
    }

    Fd folder;
    std::string shown;
    std::deque<std::string> names;
    int links = 0;
};

// Why the existing file must not be replaced; empty when it may be. Root may
// write any file, but one that nobody may write was made read-only on purpose:
// it is refused as it is for everyone else.
std::string refusal(Destination const& file)
{
    if (!S_ISREG(file.old.st_mode))
        return "not a regular file";
    if (faccessat(file.folder.get(), file.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return std::strerror(errno);
    if ((file.old.st_mode & 0222) == 0)
        return std::strerror(EACCES);
    return {};
}

bool isNumber(std::string const& text, std::size_t maxDigits)
{
    return !text.empty() && text.size() <= maxDigits && text.find_first_not_of("0123456789") == std::string::npos;
}

// The process that wrote a temporary file of ours (".dravik-PID-N.tmp", N a
// random 64-bit number, or a serial one in older versions); 0 for any other name.
pid_t writerOf(std::string const& name)
{
    std::size_t const prefixLength = sizeof tempPrefix - 1;
    std::size_t const suffixLength = sizeof tempSuffix - 1;
    std::size_t dash = name.find('-', prefixLength);
    if (name.compare(0, prefixLength, tempPrefix) != 0 || dash == std::string::npos
        || name.size() < dash + 1 + suffixLength
        || name.compare(name.size() - suffixLength, suffixLength, tempSuffix) != 0)
        return 0;
    std::string pid = name.substr(prefixLength, dash - prefixLength);
    std::string number = name.substr(dash + 1, name.size() - suffixLength - dash - 1);
    return isNumber(pid, 9) && isNumber(number, 20) ? static_cast<pid_t>(std::stol(pid)) : 0;
}

// A save that was killed leaves its temporary file behind. The next save into
// the folder removes those whose writer no longer runs, so that none pile up;
// a living writer's file, ours included, stays.
void removeLeftovers(int folder)
{
    int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        if (listing >= 0)
            close(listing);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        pid_t writer = writerOf(entry->d_name);
        if (writer > 0 && writer != getpid() && kill(writer, 0) != 0 && errno == ESRCH)
            (void)unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

// A new, unique hidden file in the folder, made with the given rights; -1
// (errno set) when none can be made. Its name is short whatever the target's,
// so that every name the folder takes can be saved, and holds a random number,
// so that nobody can take it in advance and make saves into a shared folder fail.
int createTempIn(int folder, mode_t rights, std::string& tempName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t number = 0;
        if (getrandom(&number, sizeof number, 0) != static_cast<ssize_t>(sizeof number))
            return -1;
        tempName = tempPrefix + std::to_string(getpid()) + "-" + std::to_string(number) + tempSuffix;
        int fd = openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, rights);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, char const* data, std::size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The file's access ACL as the system stores it (a version, then entries of a
// tag, rights and an id); empty when it has none. The file is open as a path
// only, which reads no attributes itself: they are read through /proc.
std::string accessAclOf(int file)
{
    std::string acl(XATTR_SIZE_MAX, '\0');
    std::string const path = "/proc/self/fd/" + std::to_string(file);
    ssize_t size = getxattr(path.c_str(), accessAcl, acl.data(), acl.size());
    acl.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return acl;
}

unsigned char const groupEntry = 0x04, maskEntry = 0x10;

// Where the ACL keeps the rights of its entry of that tag (one without an id);
// 0 when it has none.
std::size_t rightsAt(std::string const& acl, unsigned char tag)
{
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8)
        if (static_cast<unsigned char>(acl[at]) == tag && acl[at + 1] == 0)
            return at + 2;
    return 0;
}

// The mode to give the new file where the old one's ACL cannot be set, its
// group getting at most groupAtMost. Where the old file has an ACL, its mode's
// group bits are the ACL's mask; the owning group's own rights are those of its
// entry within that mask.
mode_t modeWithoutAcl(struct stat const& old, std::string const& acl, mode_t groupAtMost)
{
    std::size_t const group = rightsAt(acl, groupEntry), mask = rightsAt(acl, maskEntry);
    mode_t rights = group != 0 ? acl[group] & 7 : (old.st_mode >> 3) & 7;
    if (mask != 0)
        rights &= acl[mask] & 7;
    return (old.st_mode & 07707) | ((rights & groupAtMost) << 3);
}

// The new file, made so that only its owner may open it, takes over the
// owner, group, permissions and access ACL of the one it replaces, as far as
// the system lets this user give them: root keeps another user's file that
// user's; others keep at least its group where they belong to it. A group that
// the file gets instead (the folder's, or this user's) gets no more than the
// old file gave others, in its mode or its ACL's owning-group entry. The ACL
// it inherited from the folder goes first, while it grants nobody else
// anything; the old ACL and mode then give it the old file's rights. Where the
// ACL cannot be set, the group gets only what its entry and the mask allowed
// together, so nobody gains any. The mode comes after the owner, as a change of
// owner clears the set-id bits.
void keepOwnerAndRights(int fd, int oldFile, struct stat const& old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    struct stat now;
    bool const groupKept = fstat(fd, &now) == 0 && now.st_gid == old.st_gid;
    mode_t const groupAtMost = groupKept ? 7 : old.st_mode & 7;
    (void)fremovexattr(fd, accessAcl);
    std::string acl = accessAclOf(oldFile);
    if (std::size_t group = rightsAt(acl, groupEntry))
        acl[group] = static_cast<char>(acl[group] & groupAtMost);
    bool aclKept = !acl.empty() && fsetxattr(fd, accessAcl, acl.data(), acl.size(), 0) == 0;
    (void)fchmod(fd, aclKept ? old.st_mode & 07777 : modeWithoutAcl(old, acl, groupAtMost));
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing.
void syncFolder(int folder)
{
    int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}

// Writes the temporary file and renames it over the file at the destination,
// in its folder; 0, or the error number of the step that failed.
int replace(Destination const& destination, void const* data, std::size_t size)
{
    int const folder = destination.folder.get();
    bool const replacing = bool(destination.file);
    removeLeftovers(folder);
    // A replacement grants nobody but its owner any rights until it has the old
    // file's; a new file has those of any new file from the start.
    std::string tempName;
    int fd = createTempIn(folder, replacing ? 0600 : 0666, tempName);
    if (fd < 0)
        return errno;
    if (replacing)
        keepOwnerAndRights(fd, destination.file.get(), destination.old);
    int problem = writeAll(fd, static_cast<char const*>(data), size) && fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && problem == 0)
        problem = errno;
    if (problem == 0 && renameat(folder, tempName.c_str(), folder, destination.name.c_str()) != 0)
        problem = errno;
    if (problem != 0) {
        unlinkat(folder, tempName.c_str(), 0);
        return problem;
    }
    syncFolder(folder);
    return 0;
}

// Why the path leads to no file that can be saved; empty when it does.
std::string reach(std::string const& path, Destination& destination)
{
    if (path.empty() || path.back() == '/')
        return std::strerror(path.empty() ? ENOENT : EISDIR);
    std::string reason;
    if (!PathWalk(path).reach(destination, reason))
        return reason;
    return destination.file ? refusal(destination) : "";
}

} // namespace

int writeFileAtomically(BString const& fileName, void const* data, std::size_t size, BString* error)
{
    Destination destination;
    std::string reason = reach(fileName.toUTF8(), destination);
    if (reason.empty()) {
        int problem = replace(destination, data, size);
        if (problem != 0)
            reason = std::strerror(problem);
    }
    if (reason.empty())
        return 1;
    if (error != nullptr)
        *error = BString(reason.c_str());
    return 0;
}

} // namespace Tr
