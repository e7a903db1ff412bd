// Language files are plain text that translators edit, and their texts are filled with
// numbers and names at run time. Whatever a file holds, every lookup gives the file's value
// (or the marker for a missing one), and filling a text is bounded, fills only its first
// conversion and copies every other character.
//
// Input: the content of the language file. The tables read files only, so each input is
// written to a folder of this process's own, which is removed again at exit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/ini_file.h"
#include "common/text_format.h"
#include "common/utf.h"
#include "foundation/settings.h"
#include "fuzz/fuzz_folder.h"
#include "lang/builtin_english.h"
#include "lang/language.h"
#include "lang/text_keys.h"

namespace {

namespace fs = std::filesystem;

// Widths up to this one are honoured exactly as printf would.
constexpr std::size_t kHonouredWidth = 200;
// However wide a conversion asks to be, a fill adds one argument and a bounded padding: a
// language file must not be able to make a text grow without end.
constexpr std::size_t kMaxGrowth = 256 + 64;
constexpr std::size_t kMaxLookedUpKeys = 32;
constexpr int kMaxCutConversions = 4;

struct Fixture {
    q804::fuzzing::Folder folder{"language"};
    q804::SettingsKey settings = q804::SettingsKey::Open(folder.path() / "config");
    q804::LanguageTables tables{folder.path(), settings, 0x0804};
    fs::path file = tables.LanguageFilePath(0);
    // What a file without texts gives instead.
    q804::IniDocument builtInEnglish{std::string(q804::BuiltInEnglishText())};
};

Fixture& TheFixture() {
    // Destroyed at exit, which removes the folder.
    static Fixture fixture;
    return fixture;
}

std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == '%') {
            out.push_back('%');
        }
    }
    return out;
}

// The text in a buffer of exactly its size, so that a read past its end is caught.
std::unique_ptr<char[]> ExactCopy(std::string_view text) {
    auto copy = std::make_unique<char[]>(text.size() + (text.empty() ? 1 : 0));
    std::memcpy(copy.get(), text.data(), text.size());
    return copy;
}

std::string Format(std::string_view format, std::int64_t number) {
    const auto copy = ExactCopy(format);
    return q804::FormatText(std::string_view(copy.get(), format.size()), number);
}

std::string Format(std::string_view format, std::string_view text) {
    const auto copy = ExactCopy(format);
    return q804::FormatText(std::string_view(copy.get(), format.size()), text);
}

std::string Hex(std::int64_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(number)));
    return text;
}

void CheckFill(std::string_view format, std::int64_t number, std::string_view text) {
    const std::string byNumber = Format(format, number);
    const std::string byText = Format(format, text);
    if (byNumber.size() > format.size() + kMaxGrowth ||
        byText.size() > format.size() + text.size() + kMaxGrowth) {
        __builtin_trap();
    }
    if (format.find('%') == std::string_view::npos && (byNumber != format || byText != format)) {
        __builtin_trap();  // nothing to fill: the text comes back as it is
    }
    // A text may end anywhere inside a conversion, and the filler must stop at its end.
    std::size_t percent = format.find('%');
    for (int count = 0; count < kMaxCutConversions && percent != std::string_view::npos;
         ++count, percent = format.find('%', percent + 1)) {
        for (std::size_t end = percent + 1; end <= std::min(format.size(), percent + 8); ++end) {
            (void)Format(format.substr(percent, end - percent), number);
            (void)Format(format.substr(percent, end - percent), text);
        }
    }
}

// Filling texts built around a language value, whose result is known exactly.
void CheckFillAround(std::string_view value, std::int64_t number, std::string_view text,
                     std::size_t width) {
    const std::string quoted = Escaped(value);
    // "%%" is a percent sign, and nothing else is filled.
    if (Format(quoted, number) != value || Format(quoted, text) != value) {
        __builtin_trap();
    }
    // The first conversion is filled; a later one is copied as it is.
    const std::string decimal = std::to_string(number);
    if (Format(quoted + "%d" + quoted + "%d", number) !=
            std::string(value) + decimal + std::string(value) + "%d" ||
        Format(quoted + "%s" + quoted + "%s", text) !=
            std::string(value) + std::string(text) + std::string(value) + "%s" ||
        Format(quoted + "%X", number) != std::string(value) + Hex(number) ||
        Format("%ld" + quoted, number) != decimal + std::string(value) ||
        Format(quoted + "%i", std::numeric_limits<std::int64_t>::min()) !=
            std::string(value) + "-9223372036854775808") {
        __builtin_trap();
    }
    // Widths, flags and precision as printf reads them.
    const std::string w = std::to_string(width);
    const std::size_t pad = width > decimal.size() ? width - decimal.size() : 0;
    const bool negative = number < 0;
    const std::string zeroPadded =
        (negative ? "-" : "") + std::string(pad, '0') + decimal.substr(negative ? 1 : 0);
    if (Format("%" + w + "d", number) != std::string(pad, ' ') + decimal ||
        Format("%-" + w + "d", number) != decimal + std::string(pad, ' ') ||
        Format("%0" + w + "d", number) != zeroPadded) {
        __builtin_trap();
    }
    const std::string_view cut = q804::Utf8Prefix(text, width);
    const std::size_t textPad = width > q804::Utf8Length(cut) ? width - q804::Utf8Length(cut) : 0;
    if (Format("%." + w + "s", text) != cut ||
        Format("%-" + w + "." + w + "s|", text) !=
            std::string(cut) + std::string(textPad, ' ') + "|") {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    Fixture& fixture = TheFixture();
    q804::fuzzing::ReplaceFile(fixture.file, content);
    const q804::IniDocument document{std::string(content)};

    std::int64_t number = static_cast<std::int64_t>(size);
    if (size >= sizeof number) {
        std::memcpy(&number, data + size - sizeof number, sizeof number);
    }
    const std::size_t width = size == 0 ? 0 : data[0] % kHonouredWidth;
    const std::string_view names[] = {"", "Ünïcødé ☃", content.substr(0, 40)};
    const std::string_view name = names[size % 3];

    // The input itself as a text to fill, read from the fuzzer's exact-size buffer.
    CheckFill(content, number, name);

    struct Section {
        std::string_view name;
        std::string (q804::LanguageTables::*lookup)(std::string_view, int);
        std::vector<std::string> keys;
    };
    std::vector<std::string> modeKeys;
    for (int code : q804::kNamedEffectCodes) {
        modeKeys.push_back(std::to_string(code));
    }
    Section sections[] = {
        {"TEXT", &q804::LanguageTables::LangText,
         std::vector<std::string>(q804::kTextKeys.begin(), q804::kTextKeys.end())},
        {"LIGHT", &q804::LanguageTables::LangLightText,
         std::vector<std::string>(q804::kLightKeys.begin(), q804::kLightKeys.end())},
        {"MODE", &q804::LanguageTables::LangModeText, modeKeys},
    };
    // Every lookup is checked against the file, or against the built-in English texts when
    // the file has no TEXT section; the fills, which cost more, take a few values of each
    // section, always including one of the file's own keys.
    const q804::IniDocument& expected =
        document.HasSection("TEXT") ? document : fixture.builtInEnglish;
    const std::size_t pick = size == 0 ? 0 : data[size / 2];
    for (Section& section : sections) {
        std::vector<std::string> own = document.Keys(section.name);
        own.resize(std::min(own.size(), kMaxLookedUpKeys));
        const std::size_t known = section.keys.size();
        section.keys.insert(section.keys.end(), own.begin(), own.end());
        for (std::size_t i = 0; i < section.keys.size(); ++i) {
            const std::string& key = section.keys[i];
            const std::string text = (fixture.tables.*section.lookup)(key, 0);
            if (text != expected.Get(section.name, key, q804::kMissingText) ||
                q804::Utf8Length(text) > q804::kIniValueMaxChars) {
                __builtin_trap();
            }
            if (i % 16 == 0) {
                // Positions 2 and 4 on read the same file; position 1's file does not exist,
                // so it gives the built-in English.
                if ((fixture.tables.*section.lookup)(key, 2) != text ||
                    (fixture.tables.*section.lookup)(key, 7) != text ||
                    (fixture.tables.*section.lookup)(key, 1) !=
                        fixture.builtInEnglish.Get(section.name, key, q804::kMissingText)) {
                    __builtin_trap();
                }
            }
            CheckFill(text, number, name);
            if (i == pick % known || (!own.empty() && i == known + pick % own.size())) {
                CheckFillAround(text, number, name, width);
            }
        }
    }
    return 0;
}
