/*
 * Tests LanguageTables. It picks a language from the stored dwLanguageId setting, or else maps the
 * system language id, and stores that choice. It then answers LangText, LangLightText and
 * LangModeText from the Lang<id>.ini file in the data folder it was given. The Language fixture
 * writes a small Chinese file and an English file with a byte order mark and CRLF line ends into a
 * temporary folder. Changed files and a changed stored choice are seen at the next lookup. A file
 * that cannot be used falls back to built-in English texts with one warning, while an absent key
 * gives "#Error".
 */
#include "lang/language.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/text_format.h"
#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

using testing::TempDir;

class Language : public ::testing::Test {
  protected:
    // Each test gets its own temporary folder. settings is declared after dir because its
    // initialiser uses dir, and members are built in declaration order.
    TempDir dir;
    SettingsKey settings = SettingsKey::Open(dir / "config");

    void SetUp() override {
        // Chinese file: LF line ends, an EMPTY key with no text, one [MODE] entry and no [LIGHT]
        // section.
        dir.Write("data/Lang0804.ini", "[TEXT]\nMAIN_CAPTION=键盘\nEMPTY=\n[MODE]\n1=常亮\n");
        // The English file starts with a UTF-8 byte order mark and uses CRLF, so lookups must
        // strip both. PERCENT_N carries a %n and three %s for the format check further down.
        dir.Write("data/Lang0409.ini",
                  "\xEF\xBB\xBF[TEXT]\r\nMAIN_CAPTION=Keyboard\r\nEMPTY=\r\n"
                  "PERCENT_N=%n%s%s%s\r\n[LIGHT]\r\nSpeed=Speed\r\n");
    }
    // Builds tables over the fixture's data folder and settings; systemLanguage matters only while
    // no choice is stored.
    LanguageTables Tables(std::uint32_t systemLanguage) {
        return LanguageTables(dir / "data", settings, systemLanguage);
    }
};

struct ChoiceCase {
    std::uint32_t system;
    std::uint32_t expected;
};

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {};

// With no stored choice, the system id is mapped to a language and written back as dwLanguageId.
// This folder holds no language files, so only the choice is checked.
TEST_P(LanguageChoice, MapsTheSystemLanguageAndRemembersIt) {
    TempDir dir;
    SettingsKey settings = SettingsKey::Open(dir / "config");
    LanguageTables tables(dir.path(), settings, GetParam().system);
    EXPECT_EQ(tables.CurrentLanguageId(), GetParam().expected);
    EXPECT_EQ(settings.ReadDword("dwLanguageId"), GetParam().expected);
}

// Chinese ids map to 0x0804, English ids from 0x0409 up to 0x2C09 map to 0x0409, and an id in
// neither group, such as 0x0407, also falls to 0x0804.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageChoice,
                         ::testing::Values(ChoiceCase{0x0804, 0x0804},  // zh_CN
                                           ChoiceCase{0x0C04, 0x0804},  // zh_HK maps to zh_CN
                                           ChoiceCase{0x0409, 0x0409},  // en_US is shipped
                                           ChoiceCase{0x0809, 0x0409},  // en_GB maps to en_US
                                           ChoiceCase{0x2C09, 0x0409},  // last English pair
                                           ChoiceCase{0x1004,
                                                      0x0804},  // zh_SG -> zh_TW, not shipped
                                           ChoiceCase{0x0404, 0x0804},  // zh_TW not shipped
                                           ChoiceCase{0x0407, 0x0804}));

TEST_F(Language, AStoredChoiceWinsEvenWhenNotShipped) {
    // The stored 0x0409 overrides the system id 0x0804 passed below; index 1 is the English file's
    // position.
    ASSERT_TRUE(settings.WriteDword("dwLanguageId", 0x0409));
    LanguageTables tables = Tables(0x0804);
    EXPECT_EQ(tables.CurrentLanguageIndex(), 1);
    EXPECT_EQ(tables.LangText("MAIN_CAPTION"), "Keyboard");
    // A language nobody ships is kept as chosen; lookups fall back to position 0.
    ASSERT_TRUE(settings.WriteDword("dwLanguageId", 0x0411));
    // The id was written after the tables were built, yet it is seen here, so the choice is read
    // again rather than kept from construction.
    EXPECT_EQ(tables.CurrentLanguageId(), 0x0411u);
    EXPECT_EQ(tables.CurrentLanguageIndex(), 0);
    EXPECT_EQ(tables.LangText("MAIN_CAPTION"), "键盘");
}

TEST_F(Language, LookupRules) {
    LanguageTables tables = Tables(0x0409);
    // The second argument names a file position directly, whatever the current language.
    EXPECT_EQ(tables.LangText("MAIN_CAPTION", 1), "Keyboard");  // BOM and CRLF file
    EXPECT_EQ(tables.LangText("MAIN_CAPTION", 0), "键盘");
    EXPECT_EQ(tables.LangText("MAIN_CAPTION", 4), "键盘");    // 4 and above count as 0
    EXPECT_EQ(tables.LangText("MAIN_CAPTION", 3), "#Error");  // position 3 names no file
    // A present key with no text gives "", so an empty value stays distinct from a missing one.
    EXPECT_EQ(tables.LangText("EMPTY", 1), "");
    EXPECT_EQ(tables.LangText("NOT_THERE", 1), "#Error");
    EXPECT_EQ(tables.LangLightText("Speed", 1), "Speed");
    // Sections are kept apart: a TEXT key is not found through LangLightText.
    EXPECT_EQ(tables.LangLightText("MAIN_CAPTION", 1), "#Error");  // other section
    EXPECT_EQ(tables.LangModeText("1", 0), "常亮");
    // Position 0 is Lang0804.ini inside the data folder given to the constructor.
    EXPECT_EQ(tables.LanguageFilePath(0), dir / "data" / "Lang0804.ini");
}

// A language file that cannot be used (gone, too large to read, junk) gives the English texts
// built into the program, and the file is named once; a usable file that lacks a key still
// gives "#Error" for it.
class UnusableLanguageFile : public Language, public ::testing::WithParamInterface<const char*> {
  protected:
    // The English file the program was built with, read here from the source tree.
    static std::string English(std::string_view section, std::string_view key) {
        // The last argument is what comes back for an absent key, matching the tables' own
        // "#Error".
        return ReadIniString(std::filesystem::path(Q804_SOURCE_DIR) / "data" / "Lang0409.ini",
                             section, key, "#Error");
    }

    // Replaces the file according to the case name. The remove comes first, so "missing" just
    // stops there and every other case starts from a new, empty file.
    void MakeUnusable(const std::filesystem::path& file) {
        const std::string how = GetParam();
        std::filesystem::remove(file);
        if (how == "missing") {
            return;
        }
        std::ofstream out(file, std::ios::binary);
        if (how == "sparse 1 GB") {
            // Seeking to one byte short of 1 GiB and writing a newline gives a file of exactly
            // 2^30 bytes. On file systems with sparse files, the gap takes no disk space.
            out.seekp((1LL << 30) - 1);
            out.put('\n');
            return;
        }
        // Junk: bytes no INI reader makes sections of.
        const std::size_t size = how == "50 MB of junk" ? 50u << 20 : 64u << 10;
        std::string junk(size, '\0');
        std::uint32_t seed = 0x804;
        for (char& c : junk) {
            // A linear congruential step from a fixed seed, so the junk is the same on every run.
            // The top byte of each state becomes one character.
            seed = seed * 1664525u + 1013904223u;
            c = static_cast<char>(seed >> 24);
            // Turning each '[' into ']' is what keeps a section header from starting; any other
            // byte value, NUL included, may appear.
            c = c == '[' ? ']' : c;
        }
        out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
};

TEST_P(UnusableLanguageFile, GivesTheBuiltInEnglishTextsAndNamesTheFileOnce) {
    const std::filesystem::path english = dir / "data" / "Lang0409.ini";
    // Only the English file is spoiled; the Chinese one from SetUp stays usable.
    MakeUnusable(english);
    std::vector<std::string> warnings;
    // The last constructor argument receives each warning text; the lambda collects them so they
    // can be counted.
    LanguageTables tables(dir / "data", settings, 0x0409,
                          [&](const std::string& text) { warnings.push_back(text); });
    // Apart from MAIN_CAPTION, none of these keys is in the fixture's files, so matching the
    // source tree's texts shows they come from the built-in English.
    for (const char* key : {"MAIN_CAPTION", "PROFILE_FORMAT_ERROR", "MAIN_PROMPT_INPORT",
                            "SKIN_START_ERROR", "KEYBOARD_MEMORY_NOT_KEPT"}) {
        const std::string text = tables.LangText(key);
        EXPECT_EQ(text, English("TEXT", key)) << key;
        EXPECT_NE(text, "#Error") << key;
    }
    EXPECT_EQ(tables.LangLightText("Speed"), English("LIGHT", "Speed"));
    EXPECT_EQ(tables.LangModeText("1"), English("MODE", "1"));
    // The built-in texts do not cover unknown keys, which still give "#Error".
    EXPECT_EQ(tables.LangText("NOT_A_KEY"), "#Error");
    // Many lookups were made, yet only one warning was given, and it holds the spoiled file's full
    // path.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(english.string()), std::string::npos) << warnings[0];

    // The other language's file is still read as it stands.
    EXPECT_EQ(tables.LangText("MAIN_CAPTION", 0), "键盘");
    EXPECT_EQ(tables.LangText("NOT_A_KEY", 0), "#Error");
    // Reading the usable file, a missing key included, adds no warning.
    EXPECT_EQ(warnings.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableLanguageFile,
                         ::testing::Values("missing", "sparse 1 GB", "50 MB of junk",
                                           "64 KB of junk"));

TEST_F(Language, AFileMendedWhileRunningIsReadAgain) {
    std::filesystem::remove(dir / "data" / "Lang0804.ini");
    int warnings = 0;
    // The Chinese file is gone before construction, so the chosen 0x0804 starts on the built-in
    // English texts.
    LanguageTables tables(dir / "data", settings, 0x0804, [&](const std::string&) { ++warnings; });
    // A default of "" means a "#Error" from the tables could not match by chance.
    EXPECT_EQ(tables.LangText("MAIN_CAPTION"),
              ReadIniString(std::filesystem::path(Q804_SOURCE_DIR) / "data" / "Lang0409.ini",
                            "TEXT", "MAIN_CAPTION", ""));
    dir.Write("data/Lang0804.ini", "[TEXT]\nMAIN_CAPTION=键盘\n");
    // No reload call is made: the next lookup after the rewrite reads the mended file.
    EXPECT_EQ(tables.LangText("MAIN_CAPTION"), "键盘");
    // The warning came at the first failure; recovering adds none.
    EXPECT_EQ(warnings, 1);
}

TEST_F(Language, AChangedFileIsSeenAtTheNextLookup) {
    LanguageTables tables = Tables(0x0804);
    EXPECT_EQ(tables.LangText("MAIN_CAPTION"), "键盘");
    // Rewritten after a first lookup; the next lookup gives the new text, so no value is kept
    // between lookups.
    dir.Write("data/Lang0804.ini", "[TEXT]\nMAIN_CAPTION=新的标题文字\n");
    EXPECT_EQ(tables.LangText("MAIN_CAPTION"), "新的标题文字");
    // So is a changed language choice.
    ASSERT_TRUE(settings.WriteDword("dwLanguageId", 0x0409));
    EXPECT_EQ(tables.LangText("MAIN_CAPTION"), "Keyboard");
}

TEST_F(Language, LongValuesAreCutAndFormatsStayData) {
    // The value is 300 characters long, and the lookup returns the first 259.
    dir.Write("data/Lang0804.ini", "[TEXT]\nLONG=" + std::string(300, 'y') + "\n");
    LanguageTables tables = Tables(0x0409);
    EXPECT_EQ(tables.LangText("LONG", 0), std::string(259, 'y'));
    // A hostile value is filled as data, never interpreted beyond its first conversion.
    EXPECT_EQ(FormatText(tables.LangText("PERCENT_N", 1), 7), "%n7%s%s");
}

// "blocked" is made a plain file, so the settings path "blocked/config" lies under a file and the
// choice cannot be stored. The language is still chosen from the system id and lookups work.
TEST_F(Language, UnwritableSettingsStillChooseALanguage) {
    dir.Write("blocked", "");
    SettingsKey blocked = SettingsKey::Open(dir / "blocked" / "config");
    LanguageTables tables(dir / "data", blocked, 0x0409);
    EXPECT_EQ(tables.CurrentLanguageId(), 0x0409u);
    EXPECT_EQ(tables.LangText("MAIN_CAPTION"), "Keyboard");
}

}  // namespace
}  // namespace q804
