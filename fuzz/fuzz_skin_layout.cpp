// Skins are folders of pictures and layout files that anyone can make or edit. A broken one
// may show a broken window but must not place a control beyond any screen, name a picture
// outside its folder or keep a rectangle that reads differently once written back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini_file.h"
#include "common/utf.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/layout/skin_layout.h"
#include "ui/skin/layout/skin_rect.h"

namespace {

using q804::SkinRect;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool InRange(int value, int low) {
    return value >= low && value <= q804::kSkinCoordinateLimit;
}

void CheckRect(const SkinRect& rect) {
    if (rect == q804::kDefaultSkinRect) {
        return;
    }
    if (!InRange(rect.x, -q804::kSkinCoordinateLimit) ||
        !InRange(rect.y, -q804::kSkinCoordinateLimit) || !InRange(rect.w, 0) ||
        !InRange(rect.h, 0)) {
        __builtin_trap();
    }
    // Written as the skin files write it, it reads back the same, also with whatever may
    // follow the fourth number.
    const std::string written = q804::FormatSkinRect(rect);
    if (q804::ParseSkinRect(written) != rect || q804::ParseSkinRect(written + ",x") != rect ||
        q804::ParseSkinRect(written + " 9") != rect) {
        __builtin_trap();
    }
}

// A value read from the file, parsed from a buffer of its exact size so that a read past
// its end is caught.
SkinRect ParseExact(std::string_view text) {
    const std::vector<char> copy(text.begin(), text.end());
    return q804::ParseSkinRect(std::string_view(copy.data(), copy.size()));
}

void CheckPicture(const std::string& name) {
    if (!q804::IsPlainPictureName(name)) {
        return;
    }
    // A name that passes stays in the skin folder, whatever the folder is.
    const std::filesystem::path folder = "/skin";
    const std::filesystem::path joined = (folder / name).lexically_normal();
    if (joined.parent_path() != folder || joined.filename() != std::filesystem::path(name)) {
        __builtin_trap();
    }
}

void CheckSection(const q804::SkinLayout& layout, std::string_view section,
                  const std::vector<std::string>& extraKeys) {
    std::vector<std::string> keys = layout.document().Keys(section);
    keys.insert(keys.end(), extraKeys.begin(), extraKeys.end());
    for (const std::string& key : keys) {
        const SkinRect rect = layout.RectIn(section, key);
        CheckRect(rect);
        const std::optional<std::string_view> value = layout.document().Find(section, key);
        if (!value) {
            if (rect != q804::kDefaultSkinRect) {
                __builtin_trap();  // a missing key is the default rectangle
            }
            continue;
        }
        // The reader's cut to the INI value length changes nothing for a rectangle that fits.
        if (q804::Utf8Length(*value) < q804::kIniValueMaxChars && ParseExact(*value) != rect) {
            __builtin_trap();
        }
    }
}

std::vector<std::string> KnownKeys() {
    std::vector<std::string> keys(q804::kMainImageButtonKeys.begin(),
                                  q804::kMainImageButtonKeys.end());
    keys.insert(keys.end(), q804::kMainControlKeys.begin(), q804::kMainControlKeys.end());
    keys.insert(keys.end(), q804::kCompositeImageButtonKeys.begin(),
                q804::kCompositeImageButtonKeys.end());
    keys.insert(keys.end(), q804::kCompositeControlKeys.begin(), q804::kCompositeControlKeys.end());
    keys.insert(keys.end(), q804::kProfileImageButtonKeys.begin(),
                q804::kProfileImageButtonKeys.end());
    keys.push_back(q804::KeySkinKey(0x01E));
    keys.push_back(q804::GKeySkinKey(1));
    return keys;
}

std::vector<std::string> PictureKeys() {
    std::vector<std::string> keys;
    for (std::string_view prefix : q804::kArrowPicturePrefixes) {
        keys.push_back(q804::ArrowPictureKey(prefix, 1));
        keys.push_back(q804::ArrowPictureKey(prefix, 2));
    }
    return keys;
}

// Any rectangle within the limits, made from the input's first bytes, reads back as itself,
// except that a negative width or height reads as 0.
void CheckWrittenRect(const std::uint8_t* data, std::size_t size) {
    std::uint16_t raw[4] = {};
    std::memcpy(raw, data, std::min(size, sizeof raw));
    const int limit = q804::kSkinCoordinateLimit;
    auto within = [&](std::uint16_t value) { return -limit + value % (2 * limit + 1); };
    const SkinRect written{within(raw[0]), within(raw[1]), within(raw[2]), within(raw[3])};
    const SkinRect expected{written.x, written.y, std::max(written.w, 0), std::max(written.h, 0)};
    if (q804::ParseSkinRect(q804::FormatSkinRect(written)) != expected) {
        __builtin_trap();
    }
    CheckRect(expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckWrittenRect(data, size);

    // The rectangle parser on its own, on the raw bytes and on every line of them.
    CheckRect(q804::ParseSkinRect(bytes));
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t newline = bytes.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? bytes.size() : newline;
        const std::string_view line = bytes.substr(pos, end - pos);
        CheckRect(q804::ParseSkinRect(line));
        // A leading '+' or blanks take nothing from a number.
        if (!line.empty() && IsDigit(line.front()) &&
            (q804::ParseSkinRect(line) != q804::ParseSkinRect("+" + std::string(line)) ||
             q804::ParseSkinRect(line) != q804::ParseSkinRect(" \t" + std::string(line)))) {
            __builtin_trap();
        }
        pos = end + 1;
    }

    static const std::vector<std::string> known = KnownKeys();
    static const std::vector<std::string> pictures = PictureKeys();
    const q804::SkinLayout layout{q804::IniDocument(std::string(bytes))};
    CheckSection(layout, q804::kSkinButtonSection, known);
    CheckSection(layout, q804::kSkinPictureSection, pictures);

    const std::string background = layout.BackgroundPicture();
    const std::string mask = layout.MaskPicture();
    CheckPicture(background);
    CheckPicture(mask);
    if (!layout.document().Find(q804::kSkinScreenSection, q804::kSkinMaskKey) &&
        mask != background) {
        __builtin_trap();  // without its own shape the dialog takes the background's
    }
    const std::string link = layout.Link("https://example.invalid/");
    if (q804::Utf8Length(link) > q804::kSkinLinkMaxChars) {
        __builtin_trap();
    }
    return 0;
}
