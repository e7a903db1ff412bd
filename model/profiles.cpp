/*
 * Gives the single per-user working file for every profile and writes the working store to a
 * chosen path through a writable file target.
 */
#include "model/profiles.h"

#include "common/file_target.h"
#include "model/profile_file.h"

namespace q804::model {

std::filesystem::path ProfileFilePath(const PerUserPaths& paths, int /*profile*/) {
    return paths.folder / "$Profile0";
}

Status BackupToFile(WorkingStore& store, const std::filesystem::path& path) {
    auto target = WritableFileTarget(path);
    if (!target) {
        return target.error();
    }
    // A failed save keeps its message but is reported as kFile.
    if (Status saved = SaveStoreFile(target.value(), store); !saved) {
        return Error{saved.error().message, ErrorCode::kFile};
    }
    return Status::Ok();
}

}  // namespace q804::model
