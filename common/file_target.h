#pragma once

// Files the user names for the program to write (backups, state files): the program writes
// a regular file or nothing. Writing replaces the file whole by renaming a new one over it,
// which would turn a device node, a FIFO or a symbolic link into a plain file.

#include <filesystem>

#include "common/result.h"

namespace q804 {

// Where to write for a path the user named: the path itself when nothing is there or a
// regular file is; the file a symbolic link leads to (the link is followed, never replaced),
// when that is a regular file or nothing yet in an existing folder. Anything else (a folder,
// a device node, a FIFO, a socket, a link that leads nowhere writable) is a kFile error that
// names the path. A link in a sticky folder that anyone may write (as /tmp), the name's own
// or one among the folders on the way, is followed only when it is the user's or the
// folder owner's, as the kernel's protected_symlinks rule has it: another user's link there
// is a kFile error naming the link.
Result<std::filesystem::path> WritableFileTarget(const std::filesystem::path& path);

}  // namespace q804
