#pragma once

#include "foundation/BString.h"

namespace Tr {

// A lock that one process of a user holds at a time: a file in a folder private
// to the user, locked with flock. The system takes it back when the process
// ends, however it ends; programs that the holder starts do not inherit it.
class InstanceLock
{
public:
    enum Result { Acquired, HeldElsewhere, Unavailable };

    // The lock file of that name in the folder; nothing is taken yet.
    InstanceLock(BString const& folder, BString const& name);
    ~InstanceLock();
    InstanceLock(InstanceLock const&) = delete;
    InstanceLock& operator=(InstanceLock const&) = delete;

    // Acquired also when this object holds the lock already; Unavailable when
    // the folder is not private to the user or no lock file can be had in it.
    // The file is made through the descriptor that the folder was checked on,
    // so the folder cannot be swapped in between, and taken only when it is
    // still at the name once locked and nobody else can have opened it: a
    // private file (a regular file of the user's, closed to everybody else).
    // One that another holds is HeldElsewhere when /proc/locks shows a process
    // of the user holding it that has it open, or when it is private and no
    // holder is seen at all (a private file held by another user's process was
    // open to others once). Any other file at the name (a link, a FIFO, another
    // owner's, one open to others, a private one that another user holds), held
    // by nobody, by another user, by a process hidden from this user, or by one
    // unseen since /proc/locks cannot be read, is replaced by a new private one. The user's
    // starts replace in turn, under the folder's flock (waiting about a second
    // at most), each only while the name still holds the file it judged; the
    // new file is exchanged with what the name holds, and exchanged back when
    // that is not the judged file. Where another user holds the folder's flock,
    // they replace without turns, and of three or more starts at once more than
    // one may go on; where the file system cannot exchange either, the new file
    // is renamed over the name, and of two at once both may go on. The file is
    // sticky, which keeps the runtime folder's clean-up away from it.
    Result acquire();
    void release();

    // The user's runtime folder, as the runtime-folder convention has it: the
    // given one when it is the user's own private folder, else <runBase>/<uid>
    // when it is one. Empty when none can be used safely.
    static BString runtimeLockFolder(BString const& runtime, BString const& runBase);
    // The folder "locks" in the per-user settings folder, made private to the
    // user: in the home, where no other user can make it first, as anyone can
    // in /tmp. One of the user's that others may use (restored from a copy,
    // opened with chmod or an ACL, made writable to a group) is made private
    // again; its files stay, since acquire replaces any that others may have
    // opened or made. Empty when it cannot be used safely (another user made
    // it, or it is no folder).
    static BString settingsLockFolder(BString const& settings);

private:
    BString folder;
    BString name;
    int fd = -1;
};

// The lock of that name for one editor per home and per user session: an editor
// holds the lock in its home's settings folder and the one in the user's runtime
// folder. Two sessions on one home get one editor between them, since both would
// read and write the same settings and ini file. Where others cannot write the
// settings folder, a second start of the same home stays out whatever becomes
// of the runtime folder meanwhile (made after the start, emptied, made again),
// whatever modes or ACL the home's lock file and its locks folder get, as long
// as /proc shows the holder of that lock file and nobody removes or renames it. Where the
// locks folder cannot be used, the runtime folder's lock alone keeps a second
// start of the same session out. A start with another home in the same session
// stays out too.
class UserInstanceLock
{
public:
    // With XDG_RUNTIME_DIR, /run/user and the settings folder of the home.
    explicit UserInstanceLock(BString const& name);
    UserInstanceLock(BString const& name, BString const& runtime, BString const& runBase, BString const& settings);

    // HeldElsewhere when either lock is; Unavailable when neither can be had.
    // The session's lock is taken first, and a start that finds a lock held
    // takes none after it, so of two starts at once while no editor runs, at
    // least one goes on.
    InstanceLock::Result acquire();

private:
    UserInstanceLock(BString const& name, BString const& sessionFolder, BString const& homeFolder);

    InstanceLock session;
    InstanceLock home;
};

} // namespace Tr
