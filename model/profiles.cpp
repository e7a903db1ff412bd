#include "model/profiles.h"

#include <array>
#include <new>
#include <vector>

#include "common/byte_io.h"
#include "common/file_io.h"
#include "common/file_target.h"
#include "model/current_profile.h"
#include "model/host_data.h"
#include "model/key_table_codec.h"
#include "model/macro_area.h"
#include "model/profile_file.h"
#include "model/upload.h"

namespace q804::model {

std::filesystem::path ProfileFilePath(const PerUserPaths& paths, int /*profile*/) {
    return paths.folder / "$Profile0";
}

Status SaveToProfileFile(ProfileContext& context) {
    const int profile = CurrentProfile(context.engine, context.state.currentProfile);
    const std::filesystem::path path = ProfileFilePath(context.paths, profile);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return Error{"the working file '" + path.string() + "' does not exist yet",
                     ErrorCode::kFile};
    }
    if (Status saved = SaveStoreFile(path, context.store.working); !saved) {
        return Error{saved.error().message, ErrorCode::kFile};
    }
    return Status::Ok();
}

Result<KeyboardContent> ReadKeyboardContent(device::TransferEngine& engine, DeviceState& state,
                                            std::u16string_view unnamedMacroPrefix) {
    KeyboardContent content;
    for (int profile = 0; profile < kProfileCount; ++profile) {
        if (int result =
                engine.ReadKeyTable(content.tables[static_cast<std::size_t>(profile)], profile);
            result != device::kResultSuccess) {
            return device::ErrorOfResult("reading key table " + std::to_string(profile + 1),
                                         result);
        }
    }
    std::vector<std::uint8_t> area(area::kHeaderSize);
    if (int result = engine.ReadMacroArea(area); result != device::kResultSuccess) {
        return device::ErrorOfResult("reading the macro area", result);
    }
    std::vector<MacroRecord> macros;
    if (ReadU16(area, area::kMagic) == area::kMagicValue) {
        const std::size_t size = ReadU16(area, area::kTotalSize);
        if (size < area::kHeaderSize) {
            content.macroAreaDamage =
                Error{"the keyboard's macro area claims " + std::to_string(size) + " bytes",
                      ErrorCode::kKeyboard, "KEYBOARD_MACROS_DAMAGED"};
        } else {
            area.resize(size);
            if (int result = engine.ReadMacroArea(area); result != device::kResultSuccess) {
                return device::ErrorOfResult("reading the macro area", result);
            }
            if (auto decoded = DecodeMacroArea(area, unnamedMacroPrefix)) {
                macros = std::move(decoded).value();
            } else {
                content.macroAreaDamage =
                    Error{"the keyboard's macro area is damaged: " + decoded.error().message,
                          ErrorCode::kKeyboard, "KEYBOARD_MACROS_DAMAGED"};
            }
        }
        content.macroArea = std::move(area);
    }

    const KeyTable matrix = state.defaultMatrix.Copy();
    StoreImage& image = content.store.image;
    InitStoreHeader(image, static_cast<std::uint16_t>(macros.size()), 0, 0);
    WriteHeaderConstantBlock(image);
    for (int profile = 0; profile < kProfileCount; ++profile) {
        DecodeKeyTable(image, profile, content.tables[static_cast<std::size_t>(profile)], matrix);
    }
    content.store.macros = std::move(macros);
    content.store.texts.assign(kEntryCount, std::nullopt);
    return content;
}

Status ExportKeyboardToFile(device::TransferEngine& engine, DeviceState& state,
                            const std::filesystem::path& path,
                            std::u16string_view unnamedMacroPrefix) {
    auto target = WritableFileTarget(path);
    if (!target) {
        return target.error();
    }
    if (CurrentProfile(engine, state.currentProfile) < 0) {
        return Error{"the keyboard's current profile cannot be read", ErrorCode::kKeyboard};
    }
    auto content = ReadKeyboardContent(engine, state, unnamedMacroPrefix);
    if (!content) {
        return content.error();
    }
    if (content.value().macroAreaDamage) {
        return *content.value().macroAreaDamage;
    }
    std::vector<std::uint8_t> file;
    try {
        const LoadedStore& store = content.value().store;
        file.assign(store.image.bytes().begin(), store.image.bytes().end());
        for (const MacroRecord& macro : store.macros) {
            file.insert(file.end(), macro.bytes().begin(), macro.bytes().end());
        }
    } catch (const std::bad_alloc&) {
        return Error{"out of memory while saving the keyboard's profiles", ErrorCode::kOutOfMemory};
    }
    if (Status written = WriteFileAtomically(target.value(), file); !written) {
        return Error{written.error().message, ErrorCode::kFile};
    }
    return Status::Ok();
}

namespace {

std::optional<LoadedStore> ReadUsableWorkingFile(const std::filesystem::path& path) {
    if (ValidateProfileFile(path) != kProfileValid) {
        return std::nullopt;
    }
    auto file = ReadStoreFile(path);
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
    const int profile = CurrentProfile(context.engine, context.state.currentProfile);
    if (profile < 0) {
        context.store.InstallNewDefaultStore();
        outcome.kind = ReloadOutcome::Kind::kDefaultStore;
        outcome.problem =
            Error{"the keyboard's current profile cannot be read", ErrorCode::kKeyboard};
        return outcome;
    }
    const std::filesystem::path path = ProfileFilePath(context.paths, profile);
    const std::u16string prefix =
        context.unnamedMacroPrefix ? context.unnamedMacroPrefix() : std::u16string();
    auto content = ReadKeyboardContent(context.engine, context.state, prefix);
    if (!content) {
        context.store.InstallNewDefaultStore();
        outcome.kind = ReloadOutcome::Kind::kDefaultStore;
        outcome.problem = content.error();
        return outcome;
    }
    std::optional<LoadedStore> previous =
        folder ? ReadUsableWorkingFile(path) : std::optional<LoadedStore>();
    KeyboardContent& read = content.value();
    if (read.macroAreaDamage) {
        // Key tables without their macros would erase the keyboard's macros at the next
        // Apply, and a default store its key tables: what the working file holds is the
        // last configuration the user applied.
        outcome.problem = read.macroAreaDamage;
        if (previous) {
            InstallLoadedStore(context.store.working, std::move(*previous));
            outcome.kind = ReloadOutcome::Kind::kKeptWorkingFile;
            return outcome;
        }
        InstallLoadedStore(context.store.working, std::move(read.store));
        outcome.kind = ReloadOutcome::Kind::kKeyTablesOnly;
    } else if (previous) {
        InstallLoadedStore(context.store.working,
                           KeepHostOnlyData(*previous, std::move(read.store), read.tables,
                                            read.macroArea, context.state.defaultMatrix.Copy()));
    } else {
        InstallLoadedStore(context.store.working, std::move(read.store));
    }
    if (!folder) {
        if (!outcome.problem) {
            outcome.problem = folder.error();
        }
        return outcome;
    }
    if (Status saved = SaveStoreFile(path, context.store.working); !saved) {
        if (!outcome.problem) {
            outcome.problem = Error{saved.error().message, ErrorCode::kFile};
        }
    }
    return outcome;
}

Status RestoreFromFile(ProfileContext& context, const std::filesystem::path& path) {
    const int valid = ValidateProfileFile(path, [&](const std::filesystem::path& bad) {
        if (context.notice) {
            context.notice("PROFILE_FORMAT_ERROR", bad.string());
        }
    });
    if (valid != kProfileValid) {
        return Error{"'" + path.string() + "' is not a usable profile file", ErrorCode::kRefused,
                     "MAIN_PROMPT_INPORT"};
    }
    auto file = ReadStoreFile(path);
    if (!file) {
        return Error{file.error().message, ErrorCode::kRefused, "MAIN_PROMPT_INPORT"};
    }
    auto lock = context.store.working.Lock();
    InstallLoadedStore(context.store.working, std::move(file).value());
    // Without a working file yet there is nothing to keep; the upload still goes ahead.
    (void)SaveToProfileFile(context);
    return ApplyToKeyboard(context.store, context.engine, context.state, true, context.notice);
}

Status BackupToFile(ProfileContext& context, const std::filesystem::path& path) {
    auto target = WritableFileTarget(path);
    if (!target) {
        return target.error();
    }
    if (Status saved = SaveStoreFile(target.value(), context.store.working); !saved) {
        return Error{saved.error().message, ErrorCode::kFile};
    }
    return Status::Ok();
}

}  // namespace q804::model
