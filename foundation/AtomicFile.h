#pragma once

#include "foundation/BString.h"

#include <cstddef>

namespace Tr {

// Replaces the file's contents as a whole: writes a temporary file in the same
// folder, checks every write, flushes it to disk and renames it over the file.
// The path is walked one name at a time, as the kernel does; a symbolic link of
// this user's or root's, at the file's name or among its folders, is followed
// (at most 40, as the kernel's) and stays a link; another user's is refused, so
// that it cannot choose which file a save replaces. The folder so reached is
// held open, and the old file is judged, the temporary file made, renamed and on
// failure removed in it: no later change of a folder on the path moves any step
// of the save to another folder. The old file's owner, group, permissions and
// access ACL are kept where the system allows; where the ACL cannot be, the mode
// grants nobody more than the ACL did; where the group cannot be, the group the
// file gets instead has no more rights than the old file gave others. The
// temporary file of a replacement grants nobody but its owner any rights until
// it has those it is saved with; that of a new file has the rights of any new
// file (0666 less the umask, or the folder's default ACL) from the start. Its
// name holds a random number, so that nobody can take it in advance. An
// existing file that the user may not write, that nobody may write (root
// included), or that is no regular file (a pipe, a device), is refused. On any
// failure returns 0, leaves the old file untouched and, when error is not null,
// stores the reason there (the system's error text, or which link was refused);
// creates no folders. Temporary files that saves killed midway left in the
// folder are removed.
int writeFileAtomically(BString const& fileName, void const* data, std::size_t size, BString* error = nullptr);

} // namespace Tr
