// The user lighting modes live in files of the user's folder, which the user or a tool of
// theirs may have edited. Whatever a file holds, reading it gives usable modes (defaults for
// whatever is missing), and each change the program writes reads back as written and
// changes nothing else: not the other modes, not the mode in use, not the other names.
//
// Input: the file's content, then four bytes that choose the change (the mode, the key and
// colours to paint it with, the tools and the new name's length) and the other mode that must
// stay as it was. Loading a mode reads the whole file, so only these two are loaded.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_io.h"
#include "common/utf.h"
#include "fuzz/fuzz_folder.h"
#include "lighting/user_modes.h"

namespace {

namespace fs = std::filesystem;
using q804::lighting::kUserModeCount;
using q804::lighting::UserMode;
using q804::lighting::UserModeFile;

constexpr std::size_t kOperationBytes = 4;

struct Fixture {
    q804::fuzzing::Folder folder{"user-modes"};
    fs::path file = folder.path() / "UserDengColor_1.userd";
};

Fixture& TheFixture() {
    static Fixture fixture;  // destroyed at exit, which removes the folder
    return fixture;
}

std::string ReadBack(const fs::path& file) {
    std::string text;
    auto bytes = q804::ReadRegularFile(file, 1 << 24);
    if (bytes) {
        text.assign(bytes.value().begin(), bytes.value().end());
    }
    return text;
}

// The name a rename keeps: line breaks turned into blanks, cut to the names' length.
std::string KeptName(std::string_view name) {
    std::string kept(q804::Utf8Prefix(name, q804::lighting::kModeNameMaxChars));
    std::replace_if(
        kept.begin(), kept.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t textSize = size >= kOperationBytes ? size - kOperationBytes : size;
    std::array<std::uint8_t, kOperationBytes> op{};
    std::copy(data + textSize, data + size, op.begin());
    const std::string_view text(reinterpret_cast<const char*>(data), textSize);

    Fixture& fixture = TheFixture();
    q804::fuzzing::ReplaceFile(fixture.file, text);
    UserModeFile modes(fixture.file);

    const int mode = op[0] % kUserModeCount;
    const int other = (mode + 1 + op[0] / kUserModeCount % (kUserModeCount - 1)) % kUserModeCount;
    const int present = modes.PresentMode();
    const auto names = modes.Names();
    const UserMode before = modes.Load(mode);
    const UserMode otherBefore = modes.Load(other);
    if (before.number != mode || otherBefore.number != other) {
        __builtin_trap();
    }
    if (present < 0 || present >= kUserModeCount) {
        __builtin_trap();
    }
    for (const std::string& name : names) {
        if (q804::Utf8Length(name) > q804::lighting::kModeNameMaxChars) {
            __builtin_trap();
        }
    }

    // The change: one key painted, new tools, a new name.
    const auto indices = q804::lighting::KeyColourIndices();
    const q804::model::ColourIndex index = indices[op[1] % indices.size()];
    const auto at = static_cast<std::size_t>(index);
    UserMode changed = before;
    changed.colours[at] = q804::lighting::MakeColour(op[2], op[3], op[1]);
    changed.baseFlags[at] = (op[2] & 1) != 0;
    changed.base = q804::lighting::MakeColour(op[3], op[1], op[2]);
    changed.paint = q804::lighting::MakeColour(op[1], op[2], op[3]);
    changed.tool = op[3] % 4 - 1;
    const std::string name(text.substr(0, std::min<std::size_t>(op[3], text.size())));

    const std::string fileBefore = ReadBack(fixture.file);
    if (!modes.SaveKeys(changed, std::span(&index, 1)) || !modes.SaveTools(changed) ||
        !modes.Rename(mode, name)) {
        // The folder is the fuzzer's own: a write that fails must at least leave the file.
        if (ReadBack(fixture.file) != fileBefore) {
            __builtin_trap();
        }
        return 0;
    }

    UserMode after = modes.Load(mode);
    // The G keys without an entry of their own show the base colour, whichever it is now.
    const auto g = static_cast<std::size_t>(q804::model::kGKeyColourIndex);
    if (g != at && after.colours[g] == changed.base && changed.colours[g] == before.base) {
        after.colours[g] = changed.colours[g];
    }
    if (!(after == changed)) {
        __builtin_trap();
    }
    if (!(modes.Load(other) == otherBefore) || modes.PresentMode() != present) {
        __builtin_trap();
    }
    const auto namesAfter = modes.Names();
    for (int m = 0; m < kUserModeCount; ++m) {
        const auto i = static_cast<std::size_t>(m);
        if (namesAfter[i] != (m == mode ? KeptName(name) : names[i])) {
            __builtin_trap();
        }
    }
    return 0;
}
