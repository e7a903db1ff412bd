/*
 * Keeps the profile working file in step with the keyboard by means of a mark file beside it. The
 * mark is written before the working file is saved ahead of an upload and removed by
 * ClearUploadPending, so while it exists the keyboard may hold something else. ReloadFromKeyboard
 * reads the current profile and the keyboard's content, then installs one of three stores: the
 * previous working file, the keyboard's store merged with that file's host-only data, or the
 * keyboard's store alone. It then writes the result back as the working file when the per-user
 * folder exists. Failures become a ReloadOutcome kind and problem instead of ending the reload.
 */
#include "session/working_file.h"

#include <system_error>

#include "common/file_io.h"
#include "model/host_data.h"
#include "model/profile_file.h"
#include "model/profiles.h"
#include "session/keyboard_io.h"

namespace q804::session {

namespace fs = std::filesystem;

fs::path PendingMarkPath(const PerUserPaths& paths) {
    return paths.folder / "$Profile0.pending";
}

bool UploadPending(const PerUserPaths& paths) {
    std::error_code ec;
    // Only the mark's presence counts; an error while checking counts as no mark, and nothing is
    // thrown.
    return fs::exists(PendingMarkPath(paths), ec);
}

Status MarkUploadPending(const PerUserPaths& paths) {
    constexpr std::string_view kText =
        "The working file holds a configuration the keyboard may not hold yet.\n";
    // The text is only for a person who opens the file; the other functions look at whether it
    // exists, never at what it says.
    if (Status written = WriteFileAtomically(PendingMarkPath(paths), kText); !written) {
        return Error{"the working file cannot be marked as not yet on the keyboard: " +
                         written.error().message,
                     ErrorCode::kFile};
    }
    return Status::Ok();
}

void ClearUploadPending(const PerUserPaths& paths) {
    std::error_code ec;
    // A mark left behind only sends the same configuration once more at the next start.
    fs::remove(PendingMarkPath(paths), ec);
}

Status SaveWorkingFileAhead(const PerUserPaths& paths, model::WorkingStore& store) {
    const fs::path path = model::ProfileFilePath(paths, 0);
    std::error_code ec;
    // A missing file, or one whose status cannot be read, means the save is skipped with success.
    if (!fs::is_regular_file(path, ec)) {
        return Status::Ok();  // no folder of the user's own: nothing is kept
    }
    // Remembered so that a failed save removes only a mark this call made; a mark from an earlier
    // unfinished upload must stay.
    const bool pendingBefore = UploadPending(paths);
    // The mark goes first, so an interruption between the two writes still leaves the changed file
    // marked.
    if (Status marked = MarkUploadPending(paths); !marked) {
        return marked;
    }
    if (Status saved = model::SaveStoreFile(path, store); !saved) {
        if (!pendingBefore) {
            ClearUploadPending(paths);  // the file is still as the keyboard is
        }
        return Error{"the working file could not be saved: " + saved.error().message,
                     ErrorCode::kFile};
    }
    return Status::Ok();
}

namespace {

std::optional<model::LoadedStore> ReadUsableWorkingFile(const fs::path& path) {
    // Any result other than kProfileValid, or a read that fails, is treated as if there were no
    // working file.
    if (model::ValidateProfileFile(path) != model::kProfileValid) {
        return std::nullopt;
    }
    auto file = model::ReadStoreFile(path);
    if (!file) {
        return std::nullopt;
    }
    return std::move(file).value();
}

}  // namespace

ReloadOutcome ReloadFromKeyboard(ProfileContext& context) {
    ReloadOutcome outcome;
    // Without a folder of the user's own the keyboard is still read, but no file is kept.
    const Status folder = EnsurePerUserFolder(context.paths, context.userModeTemplate);
    // A negative result means the profile could not be read. The default store replaces the
    // working store, and the return skips the save, so the working file is left untouched.
    if (ReadCurrentProfile(context.engine, context.state.currentProfile) < 0) {
        context.store.InstallNewDefaultStore();
        outcome.kind = ReloadOutcome::Kind::kDefaultStore;
        outcome.problem =
            Error{"the keyboard's current profile cannot be read", ErrorCode::kKeyboard};
        return outcome;
    }
    const fs::path path = model::ProfileFilePath(context.paths, 0);
    // Asked anew on each reload; without a provider, unnamed macros get an empty prefix.
    const std::u16string prefix =
        context.unnamedMacroPrefix ? context.unnamedMacroPrefix() : std::u16string();
    auto content = ReadKeyboardContent(context.engine, context.state, prefix);
    if (!content) {
        context.store.InstallNewDefaultStore();
        outcome.kind = ReloadOutcome::Kind::kDefaultStore;
        outcome.problem = content.error();
        return outcome;
    }
    // Without the per-user folder, no previous file is read, so the keyboard's content is used
    // alone.
    std::optional<model::LoadedStore> previous =
        folder ? ReadUsableWorkingFile(path) : std::optional<model::LoadedStore>();
    KeyboardContent& read = content.value();
    if (read.macroAreaDamage) {
        // Key tables without their macros would erase the keyboard's macros at the next
        // Apply, and a default store its key tables: what the working file holds is the
        // last configuration the user applied.
        outcome.problem = read.macroAreaDamage;
        if (previous) {
            model::InstallLoadedStore(context.store.working, std::move(*previous));
            // Returns before the save, so the working file is not rewritten from its own content.
            outcome.kind = ReloadOutcome::Kind::kKeptWorkingFile;
            return outcome;
        }
        model::InstallLoadedStore(context.store.working, std::move(read.store));
        // Falls through to the save with the damage kept as the problem, so this store becomes the
        // working file.
        outcome.kind = ReloadOutcome::Kind::kKeyTablesOnly;
    } else if (previous) {
        // Kind stays kLoaded: the keyboard's store is combined with the host-only data of the
        // previous file.
        model::InstallLoadedStore(
            context.store.working,
            model::KeepHostOnlyData(std::move(*previous), std::move(read.store), read.tables,
                                    read.macroArea, context.state.defaultMatrix.Copy()));
    } else {
        model::InstallLoadedStore(context.store.working, std::move(read.store));
    }
    if (!folder) {
        // An earlier problem such as macro-area damage is kept; the folder's error is reported
        // only when nothing else went wrong.
        if (!outcome.problem) {
            outcome.problem = folder.error();
        }
        return outcome;
    }
    // Reached only with the folder present; a failed save is reported as a kFile problem unless an
    // earlier problem is already set.
    if (Status saved = model::SaveStoreFile(path, context.store.working); !saved) {
        if (!outcome.problem) {
            outcome.problem = Error{saved.error().message, ErrorCode::kFile};
        }
    }
    return outcome;
}

}  // namespace q804::session
