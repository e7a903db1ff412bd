#pragma once

// Profiles as files: where the profile working file lives, and the working store written to a
// file of the user's choice. What reaches the keyboard goes through the keyboard session.

#include <filesystem>

#include "common/result.h"
#include "foundation/per_user.h"
#include "model/assignment_store.h"

namespace q804::model {

// The working file: one file, "$Profile0", serves all three profiles.
std::filesystem::path ProfileFilePath(const PerUserPaths& paths, int profile);

// Writes the working store to a profile file of the user's choice. A path that holds
// anything but a regular file is refused; a symbolic link is written through.
Status BackupToFile(WorkingStore& store, const std::filesystem::path& path);

}  // namespace q804::model
