/*
 * Reads a size-capped skin layout file into an INI document and answers rectangle and picture-name
 * queries from it. Two free helpers check that picture names are plain file names and form their
 * scaled variants.
 */
#include "ui/skin/layout/skin_layout.h"

#include <string>

#include "common/file_io.h"

namespace q804 {

Result<SkinLayout> SkinLayout::Read(const std::filesystem::path& file) {
    // Larger files are refused, and any read error is passed up unchanged. The bytes become the
    // INI text as is.
    auto bytes = ReadRegularFile(file, kSkinFileMaxBytes);
    if (!bytes) {
        return bytes.error();
    }
    return SkinLayout(IniDocument(std::string(bytes.value().begin(), bytes.value().end())));
}

SkinLayout SkinLayout::ReadOrEmpty(const std::filesystem::path& file) {
    auto layout = Read(file);
    // Any read error gives a default layout, so every lookup falls back to its default.
    return layout ? std::move(layout).value() : SkinLayout();
}

SkinRect SkinLayout::RectIn(std::string_view section, std::string_view key) const {
    return ParseSkinRect(document_.Get(section, key, kDefaultSkinRectText));
}

std::string SkinLayout::BackgroundPicture() const {
    return document_.Get(kSkinScreenSection, kSkinBackgroundKey, "");
}

std::string SkinLayout::MaskPicture() const {
    // When "Mask" is absent the shape picture is the background picture, or "" when both are
    // absent.
    return document_.Get(kSkinScreenSection, kSkinMaskKey, BackgroundPicture());
}

std::string SkinLayout::Link(std::string_view fallback) const {
    return document_.Get(kSkinScreenSection, kSkinLinkKey, fallback, kSkinLinkMaxChars);
}

bool IsPlainPictureName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        // The colon also excludes drive prefixes and stream names, not only folder separators.
        if (c == '/' || c == '\\' || c == '\0' || c == ':') {
            return false;
        }
    }
    return true;
}

// "@<scale>x" goes before the last dot. A name with no dot, or whose only dot is the first
// character, gets the suffix at its end: ".bg" at 2 becomes ".bg@2x".
std::string ScaledPictureName(std::string_view name, int scale) {
    if (scale <= 1) {
        return std::string(name);
    }
    const std::size_t dot = name.rfind('.');
    const std::size_t stemEnd = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
    return std::string(name.substr(0, stemEnd)) + "@" + std::to_string(scale) + "x" +
           std::string(name.substr(stemEnd));
}

}  // namespace q804
