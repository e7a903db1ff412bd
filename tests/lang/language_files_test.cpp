// The shipped language files against what the program reads: every key the code names, in
// both languages, with a usable value.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "common/ini_file.h"
#include "common/utf.h"
#include "lang/text_keys.h"
#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

namespace fs = std::filesystem;

// Root of the data files as they sit in the source tree named by Q804_SOURCE_DIR, so the tests
// read the files as checked in.
const fs::path kDataDir = fs::path(Q804_SOURCE_DIR) / "data";

// Reads the named file from kDataDir and parses it in one step; each test loads its own document.
IniDocument LoadShipped(const char* name) {
    return IniDocument(testing::ReadText(kDataDir / name));
}

// Keys named in the sources as LangText("KEY"), LangLightText("KEY") or LangModeText("KEY"),
// so a lookup added later cannot ship without its texts.
std::set<std::pair<std::string, std::string>> KeysNamedInSources() {
    // Group 1 is empty, "Light" or "Mode" and picks the section; group 2 is the key up to the next
    // quote. The trailing [,)] means only a literal that is the whole first argument counts, so
    // LangModeText("1", 0) yields ("MODE", "1") while LangText("A" + x) is not matched.
    static const std::regex call(R"re(Lang(Light|Mode)?Text\(\s*"([^"]+)"\s*[,)])re");
    std::set<std::pair<std::string, std::string>> keys;
    // Only these folders are scanned, and one that does not exist is skipped rather than failing.
    // The tests folder is not among them, so the tests' own lookups of absent keys such as
    // "NOT_A_KEY" are not demanded here.
    for (const char* folder : {"app", "device", "model", "lighting", "lang", "ui", "cli"}) {
        const fs::path root = fs::path(Q804_SOURCE_DIR) / folder;
        if (!fs::exists(root)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const auto ext = entry.path().extension();
            // Only .cpp and .h files are read; every other entry, directories included, is passed
            // over.
            if (ext != ".cpp" && ext != ".h") {
                continue;
            }
            const std::string text = testing::ReadText(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
                 it != std::sregex_iterator(); ++it) {
                const std::string kind = (*it)[1];
                // An empty kind maps to TEXT, "Light" to LIGHT and anything else to MODE. The set
                // drops a key named in several places.
                keys.emplace(kind.empty() ? "TEXT" : kind == "Light" ? "LIGHT" : "MODE", (*it)[2]);
            }
        }
    }
    return keys;
}

class ShippedLanguage : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedLanguage, HoldsEveryKeyTheProgramReads) {
    // GetParam() is the file name from the instantiation below, so every check runs once per
    // shipped language.
    const IniDocument file = LoadShipped(GetParam());
    // An ASSERT inside this lambda returns only from the lambda, so a missing key is reported and
    // the loops go on to the next key. A found value must be non-empty, at most kIniValueMaxChars
    // UTF-8 characters, and not the "#Error" text that lookups give for absent keys.
    auto expectText = [&](std::string_view section, std::string_view key) {
        auto value = file.Find(section, key);
        ASSERT_TRUE(value.has_value()) << GetParam() << " lacks [" << section << "] " << key;
        EXPECT_FALSE(value->empty()) << GetParam() << " has no text for " << key;
        EXPECT_LE(Utf8Length(*value), kIniValueMaxChars) << key;
        EXPECT_NE(*value, "#Error") << key;
    };
    for (std::string_view key : kTextKeys) {
        expectText("TEXT", key);
    }
    for (std::string_view key : kTooltipKeys) {
        expectText("TEXT", key);
    }
    for (std::string_view key : kLightKeys) {
        expectText("LIGHT", key);
    }
    // MODE keys are effect codes written in decimal, so code 7 is looked up as [MODE] 7.
    for (int code : kNamedEffectCodes) {
        expectText("MODE", std::to_string(code));
    }
    // Catches a key the code reads that the key tables above do not list.
    for (const auto& [section, key] : KeysNamedInSources()) {
        expectText(section, key);
    }
}

// Every value's count of printf-style conversions must match its key: two for the firmware notice,
// one for each key in formats, none for any other key. A stray conversion in plain text, or a
// missing one in a format, fails.
TEST_P(ShippedLanguage, OnlyFormatKeysCarryAConversion) {
    const std::set<std::string> formats = {
        "MACRO_ERR_MAX", "MACRO_ACTION_ERR_DELAY_MAX", "PROFILE_FORMAT_ERROR", "UNKNOWN_KEY",
        "KEYBOARD_MEMORY_NOT_KEPT",
        // The macro limits, filled with the number.
        "MACRO_ERR_ACTIONS_MAX", "MACRO_ERR_NAME_MAX",
        // Each names a profile file, or the list's limit.
        "PROFILE_DELETE_ACTIVE_PROMPT", "PROFILE_LIST_FULL", "PROFILE_FILE_MISSING",
        "PROFILE_FILE_UNREADABLE", "PROFILE_NEW_FAILED", "PROFILE_FILE_IN_USE",
        "PROFILE_KEEP_FAILED", "PROFILE_SETUP_KEPT", "PROFILE_LIST_NOT_SAVED",
        // Each names the skin file a window cannot do without.
        "SKIN_START_ERROR", "SKIN_DIALOG_ERROR"};
    // The firmware notice names the keyboard's version, then the one it needs, each filled in
    // turn.
    const std::map<std::string, long> twoConversions = {{"FIRMWARE_UPDATE_NOTICE", 2}};
    const IniDocument file = LoadShipped(GetParam());
    // Matches an optional run of flags, width, precision and length modifiers before a conversion
    // letter. A bare "%%" is not counted, because '%' is not among the letters.
    static const std::regex conversion(R"(%[-+ #0]*[0-9]*(\.[0-9]+)?[hlLqjzt]*[diouxXcsSn])");
    for (const char* section : {"TEXT", "LIGHT", "MODE"}) {
        for (const std::string& key : file.Keys(section)) {
            const std::string value(*file.Find(section, key));
            const auto count =
                std::distance(std::sregex_iterator(value.begin(), value.end(), conversion),
                              std::sregex_iterator());
            // The two-conversion map is checked first, then formats, and any other key expects 0.
            const long expected = twoConversions.contains(key) ? twoConversions.at(key)
                                  : formats.count(key)         ? 1
                                                               : 0;
            EXPECT_EQ(count, expected) << GetParam() << " " << key << "=" << value;
            // %n also matches the conversion pattern and could hide inside a format key's
            // allowance of one, so it is rejected on its own in every value.
            EXPECT_EQ(value.find("%n"), std::string::npos) << key;
        }
    }
}

// Both shipped files run through each parameterised test above.
INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguage, ::testing::Values("Lang0804.ini", "Lang0409.ini"));

// Only the key sets of each section are compared, not the texts. A key added to one language alone
// fails here even when no code reads it.
TEST(ShippedLanguages, HaveTheSameKeys) {
    const IniDocument chinese = LoadShipped("Lang0804.ini");
    const IniDocument english = LoadShipped("Lang0409.ini");
    for (const char* section : {"TEXT", "LIGHT", "MODE"}) {
        auto zh = chinese.Keys(section);
        auto en = english.Keys(section);
        EXPECT_EQ(std::set<std::string>(zh.begin(), zh.end()),
                  std::set<std::string>(en.begin(), en.end()))
            << section;
    }
}

}  // namespace
}  // namespace q804
