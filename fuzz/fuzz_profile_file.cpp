// Profile files come from anywhere the user points the restore dialog at.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/byte_io.h"
#include "model/profile_file.h"

namespace {

// What ValidateProfileFile checks, on bytes: the header, then the ids of the macros it lists.
bool Validates(std::span<const std::uint8_t> bytes) {
    if (!q804::model::ProfileHeaderIsValid(bytes, bytes.size())) {
        return false;
    }
    std::vector<std::uint16_t> ids;
    const std::size_t count = q804::ReadU16(bytes, q804::model::header::kMacroCount);
    for (std::size_t m = 0; m < count; ++m) {
        ids.push_back(q804::ReadU16(bytes, q804::model::MacroIdOffsetInFile(m)));
    }
    return q804::model::CheckMacroIds(ids).ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const bool valid = Validates(bytes);
    auto parsed = q804::model::ParseStoreFile(bytes);
    if (valid && !parsed) {
        __builtin_trap();  // a file that validates must load
    }
    if (parsed) {
        q804::model::WorkingStore store;
        q804::model::InstallLoadedStore(store, std::move(parsed).value());
        // Saving what was loaded must give a file that validates again.
        if (!Validates(q804::model::BuildStoreFile(store))) {
            __builtin_trap();
        }
    }
    return 0;
}
