/*
 * Tests for reading a skin's layout: ParseSkinRect turning one value into four numbers or the
 * default rectangle, SkinLayout looking up keys by section with defaults for anything absent or
 * unreadable, and the helpers that check picture names, name scaled pictures and build key names.
 * The rectangle cases run as one parameterised suite, each test named after its case's name field,
 * so a failure shows which text broke.
 */
#include "ui/skin/layout/skin_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/layout/skin_rect.h"

namespace q804 {
namespace {

using testing::TempDir;

// One parse case: name labels the generated test, text is the value as written after the '=', and
// expected is the rectangle it must give.
struct RectCase {
    const char* name;
    const char* text;
    SkinRect expected;
};

class SkinRectParsing : public ::testing::TestWithParam<RectCase> {};

TEST_P(SkinRectParsing, ReadsFourNumbersOrFallsBackToTheDefault) {
    EXPECT_EQ(ParseSkinRect(GetParam().text), GetParam().expected);
}

// Limits run to 32767 either way, and a negative width or height becomes 0. A blank before a
// comma, too few numbers, a lone sign or an overflowing number gives the default, while blanks
// before a number and anything after the fourth are allowed.
INSTANTIATE_TEST_SUITE_P(
    Values, SkinRectParsing,
    ::testing::Values(RectCase{"plain", "10,20,30,40", {10, 20, 30, 40}},
                      RectCase{"default_text", "1,1,1,1,x", {1, 1, 1, 1}},
                      RectCase{"trailing_text_ignored", "5,6,7,8 some comment", {5, 6, 7, 8}},
                      RectCase{"blanks_before_numbers", " 5, 6,\t7, 8", {5, 6, 7, 8}},
                      RectCase{"blank_before_comma_stops", "5 ,6,7,8", kDefaultSkinRect},
                      RectCase{"three_numbers", "10,20,30", kDefaultSkinRect},
                      RectCase{"empty", "", kDefaultSkinRect},
                      RectCase{"words", "left,top,width,height", kDefaultSkinRect},
                      RectCase{"sign_only", "10,-,30,40", kDefaultSkinRect},
                      RectCase{"negative_position_kept", "-5,-6,7,8", {-5, -6, 7, 8}},
                      RectCase{"negative_size_is_empty", "5,6,-7,-8", {5, 6, 0, 0}},
                      RectCase{"plus_sign", "+5,+6,+7,+8", {5, 6, 7, 8}},
                      RectCase{"limit_accepted", "32767,-32767,32767,1", {32767, -32767, 32767, 1}},
                      RectCase{"just_over_limit", "32768,1,1,1", kDefaultSkinRect},
                      RectCase{"huge", "10,20,99999999999999999999999999,40", kDefaultSkinRect},
                      RectCase{"huge_negative", "-99999999999999999999,20,30,40",
                               kDefaultSkinRect}),
    [](const ::testing::TestParamInfo<RectCase>& param) { return std::string(param.param.name); });

// The overflow must be caught however many digits follow, falling back to the default.
TEST(SkinRectParsing, SurvivesAThousandDigitNumber) {
    std::string text = "1,2," + std::string(1000, '9') + ",4";
    EXPECT_EQ(ParseSkinRect(text), kDefaultSkinRect);
}

TEST(SkinLayout, ReadsRectanglesAndScreenKeys) {
    TempDir dir;
    // key_fn has blanks around '=' and is in lower case, EMPTY_VALUE and NO_EQUALS give nothing to
    // parse, and UP_ARROW_LEFT1 sits only in BUTTONINFO2.
    auto file = dir.Write("Main.ini",
                          "[SCREEN]\nMain=back.jpg\nMask=shape.bmp\nLink=https://example.org/\n"
                          "[BUTTONINFO]\nCONTROL_OK=10,20,30,40\nkey_fn = 3,4,5,6\n"
                          "EMPTY_VALUE=\nNO_EQUALS\n"
                          "[BUTTONINFO2]\nUP_ARROW_LEFT1=100,0,16,16\n");
    auto layout = SkinLayout::Read(file);
    ASSERT_TRUE(layout.ok());
    const SkinLayout& skin = layout.value();
    EXPECT_EQ(skin.Rect("CONTROL_OK"), (SkinRect{10, 20, 30, 40}));
    EXPECT_EQ(skin.Rect("KEY_FN"), (SkinRect{3, 4, 5, 6})) << "keys are matched without case";
    EXPECT_EQ(skin.Rect("EMPTY_VALUE"), kDefaultSkinRect);
    EXPECT_EQ(skin.Rect("NO_EQUALS"), kDefaultSkinRect);
    EXPECT_EQ(skin.Rect("MISSING"), kDefaultSkinRect);
    EXPECT_EQ(skin.Rect("UP_ARROW_LEFT1"), kDefaultSkinRect) << "BUTTONINFO2 is its own section";
    // PictureRect reads BUTTONINFO2, where Rect reads BUTTONINFO.
    EXPECT_EQ(skin.PictureRect("UP_ARROW_LEFT1"), (SkinRect{100, 0, 16, 16}));
    EXPECT_EQ(skin.BackgroundPicture(), "back.jpg");
    EXPECT_EQ(skin.MaskPicture(), "shape.bmp");
    EXPECT_EQ(skin.Link("fallback"), "https://example.org/");
}

TEST(SkinLayout, MaskDefaultsToTheBackground) {
    // Built from text with no file; without a Mask key the background's name is used.
    SkinLayout skin(IniDocument("[SCREEN]\nMain=back.jpg\n"));
    EXPECT_EQ(skin.MaskPicture(), "back.jpg");
    EXPECT_EQ(skin.Link("https://fallback/"), "https://fallback/");
}

TEST(SkinLayout, MissingOrUnusableFilesGiveDefaultsEverywhere) {
    TempDir dir;
    std::filesystem::create_directories(dir / "folder.ini");
    // A missing file, an empty one, bytes that are not text, and a folder: ReadOrEmpty gives a
    // layout with defaults for each.
    for (const auto& file :
         {dir / "absent.ini", dir.Write("empty.ini", ""),
          dir.Write("binary.ini", std::string("\0\xFF[\x01=\n\0", 7)), dir / "folder.ini"}) {
        SkinLayout skin = SkinLayout::ReadOrEmpty(file);
        EXPECT_EQ(skin.Rect("CONTROL_OK"), kDefaultSkinRect) << file;
        EXPECT_EQ(skin.BackgroundPicture(), "") << file;
        EXPECT_EQ(skin.MaskPicture(), "") << file;
    }
    // Read, unlike ReadOrEmpty, reports the missing file and the folder as errors.
    EXPECT_FALSE(SkinLayout::Read(dir / "absent.ini").ok());
    EXPECT_FALSE(SkinLayout::Read(dir / "folder.ini").ok());
}

TEST(SkinLayout, ValuesAreReadUpTo259Characters) {
    // The numbers after the cut are lost, so the value no longer holds four numbers.
    std::string padded = "10,20,30," + std::string(250, ' ') + "40";
    SkinLayout skin(IniDocument("[BUTTONINFO]\nK=" + padded + "\n"));
    EXPECT_EQ(skin.Rect("K"), kDefaultSkinRect);
}

TEST(SkinLayout, PictureNamesMustStayInTheSkinFolder) {
    EXPECT_TRUE(IsPlainPictureName("main_normal.jpg"));
    EXPECT_TRUE(IsPlainPictureName("..hidden.jpg"));
    // Empty names, '.' and '..', either slash, an absolute path and a drive prefix are all
    // refused.
    for (const char* bad :
         {"", ".", "..", "../x.jpg", "sub/x.jpg", "..\\x.jpg", "/etc/passwd", "C:x.jpg"}) {
        EXPECT_FALSE(IsPlainPictureName(bad)) << bad;
    }
}

TEST(SkinLayout, FinePicturesAreNamedBesideThePlainOnes) {
    struct Case {
        const char* name;
        int scale;
        const char* scaled;
    };
    // '@<scale>x' goes before the last dot. A name with no dot, or only a leading one, gets it at
    // the end, and scale 1 leaves the name alone.
    for (const Case& c :
         {Case{"main_back.jpg", 2, "main_back@2x.jpg"}, Case{"7.bmp", 2, "7@2x.bmp"},
          Case{"a.b.png", 2, "a.b@2x.png"}, Case{"noextension", 2, "noextension@2x"},
          Case{".jpg", 2, ".jpg@2x"}, Case{"main_back.jpg", 1, "main_back.jpg"}}) {
        EXPECT_EQ(ScaledPictureName(c.name, c.scale), c.scaled) << c.name;
    }
}

TEST(SkinKeys, KeyButtonKeysUseThreeUpperCaseHexDigits) {
    // 157 is 0x9D, written as KEY_09D: three upper-case hex digits, padded with zeros.
    EXPECT_EQ(KeySkinKey(0x3B), "KEY_03B");
    EXPECT_EQ(KeySkinKey(157), "KEY_09D");
    EXPECT_EQ(KeySkinKey(0x1C), "KEY_01C");
    EXPECT_EQ(GKeySkinKey(9), "FUNC_G9");
    EXPECT_EQ(ArrowPictureKey("UP_ARROW_LEFT", 2), "UP_ARROW_LEFT2");
}

}  // namespace
}  // namespace q804
