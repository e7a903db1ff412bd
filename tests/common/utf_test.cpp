/*
 * Tests the UTF-8 and UTF-16 converters and the counting helpers Utf8Length and Utf8Prefix. The
 * tests cover round trips of valid text, replacement of lone surrogates, and a table of broken
 * UTF-8 in which each ill-formed part must become exactly one U+FFFD. The broken cases also check
 * that the counting helpers agree with the converter on where each character starts, so that
 * lengths and prefixes match what conversion produces.
 */
#include "common/utf.h"

#include <gtest/gtest.h>

namespace q804 {
namespace {

TEST(Utf, RoundTripsChineseAndAstralCharacters) {
    const std::string text = "宏 macro 😀";
    const std::u16string wide = Utf8ToUtf16(text);
    // The count is one unit for the Chinese character, five for "macro", two for the spaces and
    // two for the emoji, giving 10.
    EXPECT_EQ(wide.size(), 10u);  // the emoji is a surrogate pair
    EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacters) {
    // A high surrogate with nothing after it, a low one with nothing before it, and a high one at
    // the end each become one replacement character. The letter between them is kept.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    const std::u16string lone{char16_t(0xDC00), u'a', char16_t(0xD83D)};
    EXPECT_EQ(Utf16ToUtf8(lone),
              "\xEF\xBF\xBD"
              "a\xEF\xBF\xBD");
}

// Each ill-formed subsequence (the longest start of a valid sequence, or one byte that starts
// none) becomes one U+FFFD and decoding goes on at the next byte, so a bad byte never takes
// the text after it along.
struct BrokenCase {
    // Printed in failure messages so the failing row can be found.
    const char* what;
    std::string utf8;
    std::u16string utf16;
};

// Lets gtest print a row by its description instead of dumping the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.what;
}

class UtfBrokenInput : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(UtfBrokenInput, EachIllFormedPartIsOneReplacement) {
    const BrokenCase& c = GetParam();
    const std::u16string wide = Utf8ToUtf16(c.utf8);
    EXPECT_EQ(wide, c.utf16) << c.what;
    // The counting helpers walk the text the same way the converter does.
    std::size_t codePoints = 0;
    // Counts the code points in the expected UTF-16. A high surrogate and the unit after it count
    // once, and each U+FFFD counts as one. Utf8Length must give this same number, and a prefix of
    // that many code points must be the whole input, broken bytes included.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const bool high = wide[i] >= 0xD800 && wide[i] <= 0xDBFF;
        i += high ? 1 : 0;
        ++codePoints;
    }
    EXPECT_EQ(Utf8Length(c.utf8), codePoints) << c.what;
    EXPECT_EQ(Utf8Prefix(c.utf8, codePoints), c.utf8) << c.what;
}

// The rows cover stray and continuation bytes, leads cut short at the end or by ASCII, overlong
// forms, encoded surrogates, leads past the code space, and the last valid code points. An
// overlong or surrogate form gives one replacement per byte, because its second byte cannot follow
// that lead. A valid start that is merely cut short gives one replacement for the whole start.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtfBrokenInput,
    ::testing::Values(
        BrokenCase{"stray byte between letters",
                   "a\xFF"
                   "b",
                   u"a\uFFFDb"},
        BrokenCase{"lone continuation bytes",
                   "\x80\xBF"
                   "a",
                   u"\uFFFD\uFFFDa"},
        BrokenCase{"two-byte lead at the end", "ab\xC3", u"ab\uFFFD"},
        BrokenCase{"three-byte lead cut at the end", "\xE5\xAE", u"\uFFFD"},
        BrokenCase{"four-byte lead cut at the end", "x\xF0\x9F\x98", u"x\uFFFD"},
        BrokenCase{"four-byte lead before ASCII",
                   "\xF0"
                   "a",
                   u"\uFFFDa"},
        BrokenCase{"three-byte lead before ASCII",
                   "\xE5\xAE"
                   "bc",
                   u"\uFFFDbc"},
        BrokenCase{"two-byte lead before ASCII",
                   "\xC3"
                   "z",
                   u"\uFFFDz"},
        BrokenCase{"cut lead before a whole character", "\xE5\xE5\xAE\x8F", u"\uFFFD\u5B8F"},
        BrokenCase{"four-byte lead before Chinese", "\xF0\xE5\xAE\x8F", u"\uFFFD\u5B8F"},
        BrokenCase{"overlong NUL", "\xC0\x80", u"\uFFFD\uFFFD"},
        BrokenCase{"overlong slash before ASCII",
                   "\xC1\xAF"
                   "a",
                   u"\uFFFD\uFFFDa"},
        BrokenCase{"three-byte overlong", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        BrokenCase{"four-byte overlong", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        BrokenCase{"encoded high surrogate",
                   "\xED\xA0\x80"
                   "a",
                   u"\uFFFD\uFFFD\uFFFDa"},
        BrokenCase{"encoded low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
        BrokenCase{"last code point before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
        BrokenCase{"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        BrokenCase{"lead beyond the code space",
                   "\xF5\x80"
                   "a",
                   u"\uFFFD\uFFFDa"},
        BrokenCase{"U+10FFFF itself", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        BrokenCase{"the Unicode standard's example",
                   "a\xF1\x80\x80\xE1\x80\xC2"
                   "b",
                   u"a\uFFFD\uFFFD\uFFFDb"}));

TEST(Utf, ValidTextRoundTripsInBothLanguages) {
    // Text in both languages, emoji, accented letters and an empty string must each survive a
    // round trip unchanged.
    const char* const texts[] = {"New macro 1",
                                 "新建宏 1",
                                 "配置文件-方案二.fwc",
                                 "Ctrl+Alt 删除 → ok",
                                 "😀 宏 é ß €",
                                 "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",
                                 ""};
    for (const char* text : texts) {
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text) << text;
    }
}

TEST(Utf, PrefixNeverSplitsACharacter) {
    // Utf8Prefix counts characters, not bytes, so a prefix of one takes the whole first Chinese
    // character. Asking for more characters than there are gives the whole string.
    EXPECT_EQ(Utf8Prefix("汉字ab", 1), "汉");
    EXPECT_EQ(Utf8Prefix("ab", 5), "ab");
    EXPECT_EQ(Utf8Length("汉字ab"), 4u);
}

}  // namespace
}  // namespace q804
