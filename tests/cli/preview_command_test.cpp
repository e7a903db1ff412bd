// q804ctl preview, run in-process: the frames it prints against the preview engine's own, the
// JSON scripts rely on, and the values it refuses. No keyboard takes part.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/q804ctl.h"
#include "lighting/lighting_state.h"
#include "lighting/preview_engine.h"
#include "lighting/preview_tables.h"
#include "tests/cli/cli_run.h"
#include "tests/support/temp_dir.h"

namespace q804::cli {
namespace {

namespace fs = std::filesystem;
using q804::testing::TempDir;

using testing::RunCli;
using testing::RunResult;

// One frame as --json prints it: key id to "RRGGBB", or to nothing for null.
using JsonFrame = std::map<std::string, std::optional<std::string>>;

// Reads exactly the shape the command promises, a list of objects of strings and nulls;
// anything else is a parse failure.
class FrameListReader {
  public:
    // Only a view of the text is kept, so the string passed in must outlive the reader; JsonFrames
    // keeps result.out alive across the whole Read call.
    explicit FrameListReader(std::string_view text) : text_(text) {}

    // Walks the text once with a single cursor: an opening bracket, comma-separated objects, a
    // closing bracket, then nothing but whitespace. Any deviation yields nullopt rather than a
    // partial list.
    std::optional<std::vector<JsonFrame>> Read() {
        std::vector<JsonFrame> frames;
        if (!Take('[')) {
            return std::nullopt;
        }
        // "[]" is accepted as an empty list, but only if nothing but whitespace follows it.
        if (Take(']')) {
            return End() ? std::optional(frames) : std::nullopt;
        }
        // The do-while demands an object after every comma, so a trailing comma as in "[{},]"
        // fails inside ReadObject.
        do {
            auto frame = ReadObject();
            if (!frame) {
                return std::nullopt;
            }
            frames.push_back(std::move(*frame));
        } while (Take(','));
        if (!Take(']') || !End()) {
            return std::nullopt;
        }
        return frames;
    }

  private:
    void Skip() {
        // The cast to unsigned char keeps std::isspace defined for bytes above 127.
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) {
            ++at_;
        }
    }
    bool Take(char c) {
        Skip();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool End() {
        Skip();
        return at_ == text_.size();
    }
    // Takes everything up to the next quote as the string. Escapes are not decoded, so any string
    // containing a backslash is rejected outright rather than misread.
    std::optional<std::string> ReadString() {
        if (!Take('"')) {
            return std::nullopt;
        }
        const std::size_t close = text_.find('"', at_);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        std::string value(text_.substr(at_, close - at_));
        at_ = close + 1;
        return value.find('\\') == std::string::npos ? std::optional(value) : std::nullopt;
    }
    // Because the loop reads a key before checking for '}', an empty object "{}" fails. A key seen
    // twice also fails, so every frame has distinct keys.
    std::optional<JsonFrame> ReadObject() {
        JsonFrame frame;
        if (!Take('{')) {
            return std::nullopt;
        }
        do {
            auto key = ReadString();
            if (!key || !Take(':') || frame.contains(*key)) {
                return std::nullopt;
            }
            Skip();
            // The literal null is matched by its four characters after skipping whitespace. A
            // longer word such as "nullx" is then caught when the next Take finds neither ',' nor
            // '}'.
            if (text_.substr(at_, 4) == "null") {
                at_ += 4;
                frame[*key] = std::nullopt;
            } else if (auto value = ReadString()) {
                frame[*key] = *value;
            } else {
                return std::nullopt;
            }
        } while (Take(','));
        if (!Take('}')) {
            return std::nullopt;
        }
        return frame;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Builds two uppercase hex digits per channel, high nibble first, in the order red, green, blue.
// For example, a channel of 235 gives 235>>4 = 14 and 235&0xF = 11, which is "EB".
std::string Hex(lighting::Colour colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t channel :
         {lighting::RedOf(colour), lighting::GreenOf(colour), lighting::BlueOf(colour)}) {
        text += kDigits[channel >> 4];
        text += kDigits[channel & 0xF];
    }
    return text;
}

// The frames the engine itself draws with a seed, on a clock that starts at the seed and
// moves on every 20 ticks.
std::vector<JsonFrame> EngineFrames(const lighting::PreviewInput& input, std::uint32_t seed,
                                    int count) {
    // The clock lambda reads tick by reference, and the loop sets tick before each engine.Tick.
    // With seed 7, ticks 1–20 see 7, ticks 21–40 see 8, and ticks 41–45 see 9.
    int tick = 0;
    lighting::PreviewEngine engine(
        seed, [&tick, seed] { return seed + static_cast<std::uint32_t>((tick - 1) / 20); });
    std::vector<JsonFrame> frames;
    for (tick = 1; tick <= count; ++tick) {
        const lighting::PreviewFrame& drawn = engine.Tick(input);
        JsonFrame frame;
        // Every markable key gets an entry, null when not shown. Comparing the maps therefore
        // checks the key set as well as the colours.
        for (const int key : lighting::kPreviewMarkableKeys) {
            const lighting::PreviewMark& mark = drawn.Of(key);
            frame[std::to_string(key)] =
                mark.shown ? std::optional(Hex(mark.colour)) : std::nullopt;
        }
        frames.push_back(frame);
    }
    return frames;
}

class PreviewCommand : public ::testing::Test {
  protected:
    // Each run gets an environment built from the fixture's own temporary home.
    RunResult Run(std::vector<std::string> args) { return RunCli(args, env); }
    RunResult Preview(std::vector<std::string> args) {
        // Puts the subcommand first, so callers pass only the preview options.
        args.insert(args.begin(), "preview");
        return Run(args);
    }
    // Uses EXPECT rather than ASSERT and falls back to an empty list on failure. The caller's size
    // comparison then reports the mismatch instead of the test aborting here.
    std::vector<JsonFrame> JsonFrames(const std::vector<std::string>& args) {
        const RunResult result = Preview(args);
        EXPECT_EQ(result.code, kExitOk) << result.err;
        EXPECT_TRUE(result.err.empty()) << result.err;
        auto frames = FrameListReader(result.out).Read();
        EXPECT_TRUE(frames) << "not a list of frames: " << result.out.substr(0, 200);
        return frames.value_or(std::vector<JsonFrame>{});
    }

    // home is declared before env, so it is constructed first and its path is valid when env is
    // built from it.
    TempDir home;
    std::map<std::string, std::string> env = q804::testing::UserEnvironment(home.path());
};

constexpr lighting::Colour kWhite = lighting::kWhite;
constexpr std::uint8_t kFirst = lighting::kFirstDirection;
constexpr std::uint8_t kSecond = lighting::kSecondDirection;

TEST_F(PreviewCommand, JsonGivesEveryMarkableKeyOfEachFrameAsTheEngineDrawsIt) {
    struct Case {
        std::vector<std::string> args;
        lighting::PreviewInput input;
        std::uint32_t seed;
        int frames;
    };
    // Each case pairs command arguments with the engine input, seed and frame count they should
    // amount to. Options the arguments leave out are filled in from the defaults stated below.
    const Case cases[] = {
        // Defaults: second direction, colourful, white, seed 1, 20 frames.
        {{"--effect", "13", "--json"}, {13, kSecond, true, kWhite}, 1, 20},
        // A colour means one colour; words in any case.
        {{"--effect", "2", "--direction", "FIRST", "--colour", "ff8040", "--frames", "30",
          "--json"},
         {2, kFirst, false, lighting::MakeColour(0xFF, 0x80, 0x40)},
         1,
         30},
        // ... unless colourful is asked for; the sparkles' clock moves on at frames 21 and 41.
        {{"--json", "--effect=10", "--colour", "00FF00", "--colourful", "on", "--frames", "45",
          "--seed", "7"},
         {10, kSecond, true, lighting::MakeColour(0, 0xFF, 0)},
         7,
         45},
        {{"--effect", "14", "--colourful", "off", "--direction", "second", "--frames", "3",
          "--json"},
         {14, kSecond, false, kWhite},
         1,
         3},
        {{"--effect", "20", "--json"}, {20, kSecond, true, kWhite}, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("effect " + std::to_string(c.input.effect));
        const std::vector<JsonFrame> frames = JsonFrames(c.args);
        const std::vector<JsonFrame> expected = EngineFrames(c.input, c.seed, c.frames);
        // ASSERT stops the test on a count mismatch, before indexing expected past its end.
        ASSERT_EQ(frames.size(), expected.size());
        for (std::size_t k = 0; k < frames.size(); ++k) {
            // Each frame must list exactly the markable keys, null or not.
            EXPECT_EQ(frames[k].size(), lighting::kPreviewMarkableKeys.size());
            EXPECT_EQ(frames[k], expected[k]) << "frame " << k + 1;
        }
    }

    // Null and colours side by side: the ripple shows nothing on its first tick and one key
    // on its second.
    const std::vector<JsonFrame> ripple =
        JsonFrames({"--effect", "13", "--colourful", "off", "--frames", "2", "--json"});
    ASSERT_EQ(ripple.size(), 2u);
    // The first ripple frame has every key null.
    for (const auto& [key, colour] : ripple[0]) {
        EXPECT_FALSE(colour) << key;
    }
    for (const auto& [key, colour] : ripple[1]) {
        // In the second frame, 1086 is the only key with a colour; every other key is null.
        EXPECT_EQ(colour, key == "1086" ? std::optional<std::string>("EBEBEB") : std::nullopt)
            << key;
    }
    // These keys must be present even though their value is null.
    EXPECT_TRUE(ripple[1].contains("1174"));  // Fn
    EXPECT_TRUE(ripple[1].contains("1143"));  // G9
    EXPECT_FALSE(ripple[1].contains("1087"));
}

TEST_F(PreviewCommand, TheSameArgumentsPrintTheSameFramesAndAnotherSeedOtherSparkles) {
    const std::vector<std::string> args = {"--effect", "10", "--frames", "25",
                                           "--seed",   "3",  "--json"};
    const RunResult once = Preview(args);
    ASSERT_EQ(once.code, kExitOk) << once.err;
    EXPECT_EQ(Preview(args).out, once.out);
    // Changing only the seed from 3 to 4 must change the printed output.
    EXPECT_NE(Preview({"--effect", "10", "--frames", "25", "--seed", "4", "--json"}).out, once.out);
}

TEST_F(PreviewCommand, TextGivesOneLinePerFrameWithTheMarkedKeys) {
    const RunResult text = Preview({"--effect", "13", "--colourful", "off", "--frames", "3"});
    ASSERT_EQ(text.code, kExitOk) << text.err;
    EXPECT_EQ(text.out,
              "1: no marks\n"
              "2: 1086=EBEBEB\n"
              "3: 1078=EBEBEB 1086=EBEBEB\n");

    // The largest count runs through.
    const RunResult longest = Preview({"--effect", "0", "--frames", "100000"});
    ASSERT_EQ(longest.code, kExitOk) << longest.err;
    // Text mode prints one newline-terminated line per frame, so the newline count equals the
    // frame count.
    EXPECT_EQ(std::count(longest.out.begin(), longest.out.end(), '\n'), 100000);
    EXPECT_TRUE(longest.out.ends_with("100000: no marks\n"));
}

TEST_F(PreviewCommand, NoKeyboardIsOpened) {
    // Even with a simulated keyboard named, its state file is neither needed nor made.
    const fs::path state = home / "nowhere" / "keyboard.state";
    // --simulate goes before the subcommand as a global option. The seed 4294967295 is the largest
    // 32-bit unsigned value and must be accepted.
    const RunResult result = Run({"--simulate=" + state.string(), "preview", "--effect", "1",
                                  "--frames", "1", "--seed", "4294967295", "--json"});
    EXPECT_EQ(result.code, kExitOk) << result.err;
    // Neither the named state file nor a data directory under home may appear after the run.
    EXPECT_FALSE(fs::exists(state));
    EXPECT_FALSE(fs::exists(home / "data"));
}

TEST_F(PreviewCommand, BadValuesAreUsageErrors) {
    // Covers a missing --effect, a missing value, both bounds of each range, 4294967296
    // overflowing 32 bits, malformed colours and words, an empty seed, an unknown option, a value
    // on --json and a stray positional argument.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--frames", "3"},
        {"--effect"},
        {"--effect", "256"},
        {"--effect", "-1"},
        {"--effect", "wave"},
        {"--effect", "1", "--frames", "0"},
        {"--effect", "1", "--frames", "100001"},
        {"--effect", "1", "--frames", "ten"},
        {"--effect", "1", "--colour", "GG0000"},
        {"--effect", "1", "--colour", "FFF"},
        {"--effect", "1", "--colour", "#FF0000"},
        {"--effect", "1", "--direction", "left"},
        {"--effect", "1", "--colourful", "yes"},
        {"--effect", "1", "--seed", "-1"},
        {"--effect", "1", "--seed", "4294967296"},
        {"--effect", "1", "--seed", "1x"},
        {"--effect", "1", "--seed", ""},
        {"--effect", "1", "--brightness", "3"},
        {"--effect", "1", "--json=yes"},
        {"--effect", "1", "5"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const std::string& arg : args) {
            joined += arg + ' ';
        }
        SCOPED_TRACE(joined);
        const RunResult result = Preview(args);
        // Every refusal exits with the usage code, prints nothing on stdout, and names the command
        // and the help hint on stderr.
        EXPECT_EQ(result.code, kExitUsage) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_TRUE(result.err.starts_with("q804ctl preview: ")) << result.err;
        EXPECT_NE(result.err.find("'q804ctl preview --help' for usage"), std::string::npos)
            << result.err;
    }
    // The full text is pinned for one case: the reason, the offending value in quotes, then the
    // help line.
    EXPECT_EQ(Preview({"--effect", "256"}).err,
              "q804ctl preview: --effect is an effect code 0-255, not '256'\n"
              "Run 'q804ctl preview --help' for usage.\n");
}

TEST_F(PreviewCommand, HelpDescribesTheCommandAndItsJson) {
    const RunResult help = Preview({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("preview --effect N"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("or to null"), std::string::npos) << help.out;
    // The preview help must embed the shared exit-code text verbatim.
    EXPECT_NE(help.out.find(std::string(kExitCodesHelp)), std::string::npos);
    // The top-level help must list preview among its commands.
    EXPECT_NE(Run({"--help"}).out.find("  preview   "), std::string::npos);
}

}  // namespace
}  // namespace q804::cli
