// The profile list lives in the settings file, which other tools read and the user may edit.
// Whatever the file holds, the list read from it is one the program can use (absolute paths
// without line breaks, at most kMaxProfileRows rows), and the rows and the loaded file the
// program writes read back exactly as they were, whatever else the file holds.
//
// Input: the settings file's content, then up to kExtraBytes bytes that name one more file
// for the list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/per_user.h"
#include "foundation/settings.h"
#include "fuzz/fuzz_folder.h"
#include "model/profile_list.h"

namespace {

namespace fs = std::filesystem;
namespace model = q804::model;

constexpr std::size_t kExtraBytes = 64;

struct Fixture {
    q804::fuzzing::Folder folder{"profile-list"};
    q804::AppProfile settings{folder.path() / "config"};
    q804::PerUserPaths paths =
        q804::ResolvePerUserPaths(q804::UserDirs{folder.path() / "data", folder.path() / "config"});
    Fixture() { fs::create_directories(settings.file().parent_path()); }
};

Fixture& TheFixture() {
    static Fixture fixture;  // destroyed at exit, which removes the folder
    return fixture;
}

std::vector<std::string> Texts(const std::vector<fs::path>& rows) {
    std::vector<std::string> texts;
    for (const fs::path& row : rows) {
        texts.push_back(row.string());
    }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t extraSize = std::min(size / 4, kExtraBytes);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view text = input.substr(0, size - extraSize);
    const fs::path extra = fs::path("/") / std::string(input.substr(size - extraSize));

    Fixture& fixture = TheFixture();
    q804::fuzzing::ReplaceFile(fixture.settings.file(), text);
    const model::ProfileListing listing =
        model::ReadProfileListing(fixture.settings, fixture.paths);
    if (listing.rows.size() > static_cast<std::size_t>(model::kMaxProfileRows)) {
        __builtin_trap();
    }
    for (const fs::path& row : listing.rows) {
        if (!model::ListableProfilePath(row)) {
            __builtin_trap();  // whatever the list hands out, it can also keep
        }
    }

    std::vector<fs::path> rows = listing.rows;
    const bool extraListed = model::ListableProfilePath(extra).ok() &&
                             rows.size() < static_cast<std::size_t>(model::kMaxProfileRows);
    if (extraListed) {
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(size % (rows.size() + 1)), extra);
    }
    if (!model::WriteProfileRows(fixture.settings, rows)) {
        __builtin_trap();  // the folder is the fuzzer's own
    }
    const model::ProfileListing written =
        model::ReadProfileListing(fixture.settings, fixture.paths);
    if (Texts(written.rows) != Texts(rows) || written.loaded != listing.loaded) {
        __builtin_trap();
    }

    if (extraListed) {
        if (!model::WriteLoadedProfileFile(fixture.settings, extra)) {
            __builtin_trap();
        }
        const model::ProfileListing loaded =
            model::ReadProfileListing(fixture.settings, fixture.paths);
        if (!loaded.loaded || loaded.loaded->string() != extra.string() ||
            Texts(loaded.rows) != Texts(rows)) {
            __builtin_trap();
        }
    }
    return 0;
}
