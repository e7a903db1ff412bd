// Skins, language files and the settings files are INI files that users edit by hand and
// that the program then edits in place. Whatever the file holds, a value set must read back,
// a key removed must be gone, and every other byte and value must survive the edit.
//
// Input: the file's text, then four bytes that choose the edit (which key to set, which to
// remove, how, and which part of the text becomes the value).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ini_file.h"
#include "common/utf.h"

namespace {

using q804::IniDocument;

constexpr std::size_t kOperationBytes = 4;
// A sample of the file's values is enough to see an edit disturb others; more only slows
// each run down on large inputs.
constexpr std::size_t kMaxSections = 16;
constexpr std::size_t kMaxPairs = 64;

struct Pair {
    std::string section;
    std::string key;
    std::string value;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char FlipAsciiCase(char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<char>(c - 'A' + 'a');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    return c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A name the syntax can hold: no line break, no '=', no brackets, no comment mark, no
// surrounding blanks, not empty.
std::string PlainName(std::string_view text, std::string_view fallback) {
    std::string name;
    for (char c : text) {
        if (c != '\n' && c != '\r' && c != '=' && c != '[' && c != ']' && c != ';') {
            name.push_back(c);
        }
    }
    name = std::string(TrimBlanks(name));
    return name.empty() ? std::string(fallback) : name;
}

std::string WithoutLineBreaks(std::string_view text) {
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

// Section names the document may hold, found by a rough scan; each is confirmed through the
// document itself, so a wrong guess costs nothing.
std::vector<std::string> CandidateSections(std::string_view text) {
    std::vector<std::string> names;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::size_t pos = 0;
    while (pos < text.size() && names.size() < kMaxSections) {
        const std::size_t newline = text.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = TrimBlanks(text.substr(pos, end - pos));
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            names.emplace_back(TrimBlanks(line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        }
        pos = end + 1;
    }
    return names;
}

std::vector<Pair> Snapshot(const IniDocument& document) {
    std::vector<Pair> pairs;
    for (const std::string& section : CandidateSections(document.text())) {
        if (!document.HasSection(section)) {
            __builtin_trap();  // a header line the scan saw must be a section
        }
        if (pairs.size() >= kMaxPairs) {
            continue;
        }
        std::vector<std::string> keys = document.Keys(section);
        keys.resize(std::min(keys.size(), kMaxPairs));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (EqualsNoCase(keys[i], keys[j])) {
                    __builtin_trap();  // each key is listed once
                }
            }
            const std::optional<std::string_view> value = document.Find(section, keys[i]);
            if (!value) {
                __builtin_trap();  // a listed key must be found
            }
            if (pairs.size() < kMaxPairs) {
                pairs.push_back({section, keys[i], std::string(*value)});
            }
        }
    }
    return pairs;
}

// The bytes an edit replaced: what is left of each text once the common start and the
// common end are taken away.
std::pair<std::string_view, std::string_view> ChangedParts(std::string_view before,
                                                           std::string_view after) {
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    return {before.substr(prefix, before.size() - prefix - suffix),
            after.substr(prefix, after.size() - prefix - suffix)};
}

bool SamePair(std::string_view section, std::string_view key, const Pair& pair) {
    return EqualsNoCase(section, pair.section) && EqualsNoCase(key, pair.key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t textSize = size >= kOperationBytes ? size - kOperationBytes : size;
    std::uint8_t op[kOperationBytes] = {};
    std::copy(data + textSize, data + size, op);
    const std::string text(reinterpret_cast<const char*>(data), textSize);
    const std::uint8_t setPick = op[0];
    const std::uint8_t removePick = op[1];
    const std::uint8_t flags = op[2];
    const std::uint8_t valueLength = op[3];

    IniDocument document(text);
    if (document.text() != text) {
        __builtin_trap();  // reading alone changes nothing
    }
    const std::vector<Pair> before = Snapshot(document);

    // The key to set: an existing one (its name in another case, when asked), or a new key
    // in an existing or a new section.
    std::string setSection = "FuzzSection";
    std::string setKey = "FuzzKey";
    bool setsKnownKey = false;
    if (!before.empty() && setPick % 4 != 0) {
        const Pair& pair = before[setPick % before.size()];
        setSection = pair.section;
        setsKnownKey = !(flags & 0x01);
        setKey = setsKnownKey ? pair.key : PlainName(pair.key, "FuzzKey") + "New";
    } else if (setPick % 8 == 4) {
        const std::size_t split = std::min<std::size_t>(setPick % 16, text.size());
        setSection = PlainName(std::string_view(text).substr(0, split), "FuzzSection");
        setKey = PlainName(std::string_view(text).substr(split, 12), "FuzzKey");
    }
    if (flags & 0x02) {
        std::transform(setSection.begin(), setSection.end(), setSection.begin(), FlipAsciiCase);
        std::transform(setKey.begin(), setKey.end(), setKey.begin(), FlipAsciiCase);
    }
    const std::size_t valueStart = text.empty() ? 0 : (setPick * 131u + flags) % text.size();
    const std::string_view rawValue = std::string_view(text).substr(valueStart, valueLength);
    const std::string expected = WithoutLineBreaks(rawValue);
    // A quoted value keeps its blanks and quotes; a plain one can only when it has none at
    // its ends.
    const bool plain = (flags & 0x04) && !expected.empty() && !IsBlank(expected.front()) &&
                       !IsBlank(expected.back()) && expected.front() != '"' &&
                       expected.front() != '\'';
    const std::string written = plain ? std::string(rawValue) : "\"" + std::string(rawValue) + "\"";

    const bool keyExisted = document.Find(setSection, setKey).has_value();
    if (setsKnownKey && !keyExisted) {
        __builtin_trap();  // names are found whatever their case
    }
    const bool sectionExisted = document.HasSection(setSection);
    const std::size_t keyCount = document.Keys(setSection).size();
    std::string previous = document.text();
    document.Set(setSection, setKey, written);
    {
        const auto [lost, added] = ChangedParts(previous, document.text());
        if (keyExisted) {
            // Only the value changed, within its own line.
            if (lost.find('\n') != std::string_view::npos ||
                added.find('\n') != std::string_view::npos) {
                __builtin_trap();
            }
            if (document.Keys(setSection).size() != keyCount) {
                __builtin_trap();  // an existing key is not added a second time
            }
        } else if (!lost.empty()) {
            __builtin_trap();  // a new key or section only adds bytes
        } else if (sectionExisted && document.Keys(setSection).size() != keyCount + 1) {
            __builtin_trap();
        }
    }
    if (document.Find(setSection, setKey) != std::optional<std::string_view>(expected)) {
        __builtin_trap();
    }
    if (q804::Utf8Length(document.Get(setSection, setKey, "", 7)) > 7) {
        __builtin_trap();
    }

    // The key to remove, with every repeat of it in its section.
    std::string removeSection = setSection;
    std::string removeKey = "NoSuchKey";
    bool removesKnownKey = false;
    if (!before.empty() && removePick % 4 != 0) {
        const Pair& pair = before[removePick % before.size()];
        removeSection = pair.section;
        removeKey = pair.key;
        removesKnownKey = true;
    } else if (removePick % 8 == 4) {
        removeKey = setKey;
        removesKnownKey = true;
    }
    if (flags & 0x08) {
        std::transform(removeSection.begin(), removeSection.end(), removeSection.begin(),
                       FlipAsciiCase);
        std::transform(removeKey.begin(), removeKey.end(), removeKey.begin(), FlipAsciiCase);
    }
    if (removesKnownKey && !document.Find(removeSection, removeKey)) {
        __builtin_trap();
    }
    for (;;) {
        const bool present = document.Find(removeSection, removeKey).has_value();
        previous = document.text();
        document.Remove(removeSection, removeKey);
        const auto [lost, added] = ChangedParts(previous, document.text());
        if (!present) {
            if (!lost.empty() || !added.empty()) {
                __builtin_trap();  // removing a missing key changes nothing
            }
            break;
        }
        // Exactly one line went, with its line break, and nothing else; only the last line
        // of a file may have none.
        const std::string_view now = document.text();
        const auto breaks = std::count(lost.begin(), lost.end(), '\n');
        const bool lastLine = breaks == 0 && std::string_view(previous).starts_with(now) &&
                              (now.empty() || now.back() == '\n' || now == "\xEF\xBB\xBF");
        if (lost.empty() || !added.empty() || (breaks != 1 && !lastLine)) {
            __builtin_trap();
        }
    }

    // Written and read again.
    const IniDocument reread(document.text());
    if (reread.Find(removeSection, removeKey)) {
        __builtin_trap();
    }
    const bool setWasRemoved =
        EqualsNoCase(setSection, removeSection) && EqualsNoCase(setKey, removeKey);
    const std::optional<std::string_view> found = reread.Find(setSection, setKey);
    if (setWasRemoved ? found.has_value() : found != std::optional<std::string_view>(expected)) {
        __builtin_trap();
    }
    for (const Pair& pair : before) {
        if (SamePair(setSection, setKey, pair) || SamePair(removeSection, removeKey, pair)) {
            continue;
        }
        if (reread.Find(pair.section, pair.key) != std::optional<std::string_view>(pair.value)) {
            __builtin_trap();  // an untouched key keeps its value
        }
    }
    return 0;
}
