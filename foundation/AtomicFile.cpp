#include "foundation/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Tr {

namespace {

char const tempPrefix[] = ".dravik-";
char const tempSuffix[] = ".tmp";
char const accessAcl[] = "system.posix_acl_access";

std::string folderOf(std::string const& target)
{
    std::string::size_type slash = target.rfind('/');
    return slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
}

std::string inFolder(std::string const& folder, std::string const& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string linkTarget(std::string const& link)
{
    char target[PATH_MAX];
    ssize_t size = readlink(link.c_str(), target, sizeof target);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

// A symbolic link is replaced through its target, so the link itself survives.
// Only links of this user or root are followed, hop by hop: another user's link
// in a shared folder must not choose which of this user's files is replaced.
// The path to replace, or empty with the reason why a link is not followed.
std::string followOwnLinks(std::string path, std::string& reason)
{
    int const maxLinks = 40; // as the kernel's path resolution
    for (int links = 0;; ++links) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        if (info.st_uid != geteuid() && info.st_uid != 0) {
            reason = path + " is a symbolic link of another user; a save does not follow it";
            return {};
        }
        std::string target = linkTarget(path);
        if (links == maxLinks || target.empty()) {
            reason = std::strerror(links == maxLinks ? ELOOP : errno);
            return {};
        }
        path = target[0] == '/' ? target : inFolder(folderOf(path), target);
    }
}

// Why the existing file must not be replaced; empty when it may be. Root may
// write any file, but one that nobody may write was made read-only on purpose:
// it is refused as it is for everyone else.
std::string refusal(std::string const& target, struct stat const& old)
{
    if (!S_ISREG(old.st_mode))
        return "not a regular file";
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    if ((old.st_mode & 0222) == 0)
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
void removeLeftovers(std::string const& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir)) {
        pid_t writer = writerOf(entry->d_name);
        if (writer > 0 && writer != getpid() && kill(writer, 0) != 0 && errno == ESRCH)
            (void)unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

// A new, unique hidden file beside the target, made with the given rights; -1
// (errno set) when none can be made. Its name is short whatever the target's,
// so that every name the folder takes can be saved, and holds a random number,
// so that nobody can take it in advance and make saves into a shared folder fail.
int createTempBeside(std::string const& target, mode_t rights, std::string& tempPath)
{
    std::string folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t number = 0;
        if (getrandom(&number, sizeof number, 0) != static_cast<ssize_t>(sizeof number))
            return -1;
        tempPath = inFolder(folder, tempPrefix) + std::to_string(getpid()) + "-" + std::to_string(number) + tempSuffix;
        int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, rights);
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
// tag, rights and an id); empty when it has none.
std::string accessAclOf(std::string const& target)
{
    std::string acl(XATTR_SIZE_MAX, '\0');
    ssize_t size = getxattr(target.c_str(), accessAcl, acl.data(), acl.size());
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
void keepOwnerAndRights(int fd, std::string const& target, struct stat const& old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    struct stat now;
    bool const groupKept = fstat(fd, &now) == 0 && now.st_gid == old.st_gid;
    mode_t const groupAtMost = groupKept ? 7 : old.st_mode & 7;
    (void)fremovexattr(fd, accessAcl);
    std::string acl = accessAclOf(target);
    if (std::size_t group = rightsAt(acl, groupEntry))
        acl[group] = static_cast<char>(acl[group] & groupAtMost);
    bool aclKept = !acl.empty() && fsetxattr(fd, accessAcl, acl.data(), acl.size(), 0) == 0;
    (void)fchmod(fd, aclKept ? old.st_mode & 07777 : modeWithoutAcl(old, acl, groupAtMost));
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing.
void syncFolderOf(std::string const& target)
{
    int fd = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}

// Writes the temporary file and renames it over the target (old: the file it
// replaces, null for none); 0, or the error number of the step that failed.
int replace(std::string const& target, struct stat const* old, void const* data, std::size_t size)
{
    removeLeftovers(folderOf(target));
    // A replacement grants nobody but its owner any rights until it has the old
    // file's; a new file has those of any new file from the start.
    std::string tempPath;
    int fd = createTempBeside(target, old != nullptr ? 0600 : 0666, tempPath);
    if (fd < 0)
        return errno;
    if (old != nullptr)
        keepOwnerAndRights(fd, target, *old);
    int problem = writeAll(fd, static_cast<char const*>(data), size) && fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && problem == 0)
        problem = errno;
    if (problem == 0 && std::rename(tempPath.c_str(), target.c_str()) != 0)
        problem = errno;
    if (problem != 0) {
        unlink(tempPath.c_str());
        return problem;
    }
    syncFolderOf(target);
    return 0;
}

} // namespace

int writeFileAtomically(BString const& fileName, void const* data, std::size_t size, BString* error)
{
    std::string reason;
    std::string target = followOwnLinks(fileName.toUTF8(), reason);
    struct stat old;
    bool exists = reason.empty() && stat(target.c_str(), &old) == 0;
    if (reason.empty())
        reason = target.empty() ? std::strerror(ENOENT) : exists ? refusal(target, old) : "";
    if (reason.empty()) {
        int problem = replace(target, exists ? &old : nullptr, data, size);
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
