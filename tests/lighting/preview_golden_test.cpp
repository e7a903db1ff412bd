// Recorded frames of every animated effect (tests/lighting/golden), and the recorded frames
// held to the effects' rules. Q804_UPDATE_GOLDEN=1 rewrites them from the engine.

#include "tests/lighting/preview_support.h"

namespace q804::lighting {
namespace {

using namespace preview_test;

// --- Recorded frames -------------------------------------------------------------------------

constexpr std::uint32_t kGoldenSeed = 1;
// The engine's clock reads kGoldenClockStart and moves on one second for every kTicksPerSecond
// reads, so the frames do not depend on the real time.
constexpr std::uint32_t kGoldenClockStart = 1000;
constexpr std::uint32_t kTicksPerSecond = 20;  // the window's 50 ms timer

// Name() is the key that ties a variant in code to its block in a golden file, so it must differ
// for each variant of an effect. Any direction other than kFirst is written as "second".
struct Variant {
    std::uint8_t direction;
    bool colourful;
    std::string Name() const {
        return std::string(direction == kFirst ? "first" : "second") +
               (colourful ? " colourful" : " single");
    }
};

// frames is the number of ticks recorded for each listed variant. Variants left out of the list
// are neither recorded nor checked.
struct GoldenEffect {
    int effect;
    int frames;
    std::vector<Variant> variants;  // those that differ
};

// kBoth covers all four combinations, kDirections only the colourful ones in both directions, and
// kColourful only kFirst with and without colour.
const std::vector<Variant> kBoth = {
    {kFirst, true}, {kSecond, true}, {kFirst, false}, {kSecond, false}};
const std::vector<Variant> kDirections = {{kFirst, true}, {kSecond, true}};
const std::vector<Variant> kColourful = {{kFirst, true}, {kFirst, false}};

// Forty ticks show two seconds of every effect, more than a full turn of the wave tables
// at their speeds; the demonstration needs 120 to come round to its first row again.
const GoldenEffect kGoldenEffects[] = {
    {1, 40, kBoth},        {2, 40, kBoth},        {3, 40, kBoth},        {4, 40, kDirections},
    {5, 40, kColourful},   {6, 40, kColourful},   {10, 40, kColourful},  {11, 40, {{kFirst, true}}},
    {12, 40, kDirections}, {13, 40, kColourful},  {14, 125, kColourful}, {15, 40, kColourful},
    {16, 40, kColourful},  {18, 40, kDirections},
};

// Each variant gets a fresh engine, so its frames do not depend on the variants recorded before
// it. The engine is declared after calls, so it is destroyed first and its clock never reads a
// dead reference.
std::vector<Marks> Record(int effect, const Variant& variant, int count) {
    // Counts the engine's reads of the clock, not the ticks. Twenty reads give 1000 and the next
    // twenty give 1001.
    std::uint32_t calls = 0;
    PreviewEngine engine(kGoldenSeed,
                         [&calls] { return kGoldenClockStart + calls++ / kTicksPerSecond; });
    std::vector<Marks> frames;
    for (int t = 0; t < count; ++t) {
        frames.push_back(
            MarksOf(engine.Tick({effect, variant.direction, variant.colourful, kOrange})));
    }
    return frames;
}

// Pads the number to two digits, so effect 4 maps to preview_04.txt and effect 14 to
// preview_14.txt, under the source tree rather than the build tree.
fs::path GoldenPath(int effect) {
    const std::string number = (effect < 10 ? "0" : "") + std::to_string(effect);
    return fs::path(Q804_SOURCE_DIR) / "tests" / "lighting" / "golden" /
           ("preview_" + number + ".txt");
}

// Colour codes: letters and signs, never a digit, a dot, '=' or a blank, so that a frame
// line reads without separators. Each variant numbers its own colours.
constexpr std::string_view kCodeSigns =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&()*+,-/:;<>?@[]^_{|}~";

// Finds the smallest width whose count of codes, 78 to the power width, reaches colourCount. For
// 78 colours the width is 1; for 100 colours 78 < 100, so the width is 2 (6084 codes). Zero
// colours still give width 1.
std::size_t CodeWidth(std::size_t colourCount) {
    std::size_t width = 1;
    for (std::size_t span = kCodeSigns.size(); span < colourCount; span *= kCodeSigns.size()) {
        ++width;
    }
    return width;
}

// Writes index as a fixed-width base-78 number, most significant sign first, padded with 'a'. For
// example, index 79 at width 2 gives "bb" and index 0 at width 1 gives "a". The width from
// CodeWidth keeps every index in range.
std::string Code(std::size_t index, std::size_t width) {
    std::string code(width, kCodeSigns[0]);
    for (std::size_t i = width; i-- > 0;) {
        code[i] = kCodeSigns[index % kCodeSigns.size()];
        index /= kCodeSigns.size();
    }
    return code;
}

// One file per effect: the keys in frame order once, then per variant the colours its frames
// use with their codes and one line per tick. A line gives each key its colour's code in
// turn, "." for no mark; a number after a code or dot repeats it for that many keys.
std::string GoldenText(const GoldenEffect& golden,
                       const std::vector<std::vector<Marks>>& recordings) {
    // The header lines all start with '#', which ParseGolden skips, so they can be reworded
    // without changing what is checked.
    std::ostringstream text;
    text << "# Lighting preview of effect " << golden.effect << ": the marks after each tick of a\n"
         << "# fresh engine with seed " << kGoldenSeed << ", a clock starting at "
         << kGoldenClockStart << " s that moves on every " << kTicksPerSecond << " ticks,\n"
         << "# and single colour " << Hex(kOrange)
         << ". A frame line gives the keys of the keys line their colour\n"
         << "# codes in turn, \".\" for no mark; a number after a code or dot repeats it.\n"
         << "# Rewritten by Q804_UPDATE_GOLDEN=1 preview_tests.\n";
    // Fixes the key order for every frame line below. The parser gives the k-th code of a frame to
    // the k-th key listed here.
    text << "keys";
    for (const int key : kPreviewMarkableKeys) {
        text << ' ' << key;
    }
    text << '\n';
    // Colours get their codes in order of first appearance, scanning ticks in order and each
    // tick's keys by id. Unchanged frames therefore write the same codes again.
    for (std::size_t v = 0; v < golden.variants.size(); ++v) {
        std::vector<Colour> colours;
        std::map<Colour, std::size_t> codeOf;
        for (const Marks& marks : recordings[v]) {
            for (const auto& entry : marks) {
                // emplace does nothing for a colour already seen, so each colour gets exactly one
                // code.
                if (codeOf.emplace(entry.second, colours.size()).second) {
                    colours.push_back(entry.second);
                }
            }
        }
        const std::size_t width = CodeWidth(colours.size());
        text << "variant " << golden.variants[v].Name() << '\n';
        // Ten entries go on each colours line. The parser gathers entries across lines until the
        // next variant line.
        for (std::size_t i = 0; i < colours.size(); i += 10) {
            text << "colours";
            for (std::size_t j = i; j < std::min(colours.size(), i + 10); ++j) {
                text << ' ' << Code(j, width) << '=' << Hex(colours[j]);
            }
            text << '\n';
        }
        // Run-length coding. Five keys coded a, a, a, none, b are written "a3.b"; because codes
        // hold no digits, the count cannot be read as part of a code.
        for (const Marks& marks : recordings[v]) {
            std::string last;
            int repeats = 0;
            // On the first key, last is empty and repeats is 0, so this first call writes nothing.
            const auto flush = [&] {
                text << last;
                if (repeats > 1) {
                    text << repeats;
                }
            };
            for (const int key : kPreviewMarkableKeys) {
                const auto it = marks.find(key);
                const std::string code =
                    it == marks.end() ? std::string(".") : Code(codeOf[it->second], width);
                if (code == last) {
                    ++repeats;
                    continue;
                }
                flush();
                last = code;
                repeats = 1;
            }
            // Writes the last run, which the loop only holds without writing.
            flush();
            text << '\n';
        }
    }
    return text.str();
}

// The frames of each variant of a golden file, by variant name.
using GoldenFrames = std::map<std::string, std::vector<Marks>>;

// Reads the text line by line, keeping the keys line, the frames of the current variant and that
// variant's code table. Any malformed line ends the parse with nullopt and sets problem.
std::optional<GoldenFrames> ParseGolden(const std::string& text, std::string& problem) {
    std::vector<int> keys;
    GoldenFrames variants;
    std::vector<Marks>* current = nullptr;
    std::map<std::string, Colour> colours;
    // Taken from the most recent colour entry. A variant without colours has only dots, which
    // never use the width.
    std::size_t width = 1;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (line.empty() || first.starts_with("#")) {
            continue;
        }
        if (first == "keys") {
            for (int key = 0; words >> key;) {
                keys.push_back(key);
            }
        } else if (first == "variant") {
            // The variant name is the whole rest of the line, for example "first colourful". The
            // code table is cleared because each variant numbers its own colours.
            current = &variants[line.substr(std::string_view("variant ").size())];
            colours.clear();
        } else if (first == "colours") {
            for (std::string entry; words >> entry;) {
                const std::size_t eq = entry.find('=');
                // An entry must be a non-empty code, '=', and six hex digits. For "ab=FF8040", eq
                // is 2 and the size is 9, which equals eq + 7.
                if (eq == std::string::npos || eq == 0 || entry.size() != eq + 7) {
                    problem = "bad colour entry '" + entry + "'";
                    return std::nullopt;
                }
                width = eq;
                // Written RRGGBB; the preview keeps red in the low byte.
                const auto rgb = std::stoul(entry.substr(eq + 1), nullptr, 16);
                // FF8040 splits into red 0xFF, green 0x80 and blue 0x40; each cast keeps the low
                // byte.
                colours[entry.substr(0, eq)] =
                    MakeColour(static_cast<std::uint8_t>(rgb >> 16),
                               static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
            }
        } else {
            if (current == nullptr) {
                problem = "a frame before any variant";
                return std::nullopt;
            }
            Marks marks;
            std::size_t k = 0;
            // A dot takes one character and a code takes width characters, followed by an optional
            // decimal count. With keys 1 to 5, "a3.b" colours keys 1 to 3 with a, leaves key 4
            // unmarked and colours key 5 with b.
            for (std::size_t at = 0; at < line.size();) {
                const bool dark = line[at] == '.';
                const std::string code = dark ? "." : line.substr(at, width);
                at += code.size();
                std::size_t repeats = 1;
                if (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0) {
                    std::size_t digits = 0;
                    repeats = std::stoul(line.substr(at), &digits);
                    at += digits;
                }
                const auto colour = colours.find(code);
                // Checks for an overrun before writing, so keys[k] is never read past the end.
                if ((!dark && colour == colours.end()) || k + repeats > keys.size()) {
                    problem = "bad frame line '" + line + "'";
                    return std::nullopt;
                }
                for (std::size_t r = 0; r < repeats; ++r, ++k) {
                    if (!dark) {
                        marks[keys[k]] = colour->second;
                    }
                }
            }
            // A frame must cover every key of the keys line exactly once.
            if (k != keys.size()) {
                problem = "frame line of " + std::to_string(k) + " keys: '" + line + "'";
                return std::nullopt;
            }
            current->push_back(std::move(marks));
        }
    }
    return variants;
}

// Failures use EXPECT, so a missing or unreadable file gives an empty map and the caller's checks
// on size or variants report it. The file is written and read in binary, so line endings match on
// every platform.
GoldenFrames LoadGolden(int effect) {
    const fs::path path = GoldenPath(effect);
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "missing " << path << "; Q804_UPDATE_GOLDEN=1 writes it";
    std::ostringstream text;
    text << in.rdbuf();
    std::string problem;
    auto frames = ParseGolden(text.str(), problem);
    EXPECT_TRUE(frames) << path << ": " << problem;
    return frames.value_or(GoldenFrames{});
}

bool UpdatingGolden() {
    const char* update = std::getenv("Q804_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites the files.
    return update != nullptr && std::string_view(update) == "1";
}

// In update mode the file is written first and then read back and compared. This also checks that
// GoldenText and ParseGolden round-trip.
TEST(PreviewGolden, TheEngineDrawsTheRecordedFrames) {
    for (const GoldenEffect& golden : kGoldenEffects) {
        std::vector<std::vector<Marks>> recordings;
        for (const Variant& variant : golden.variants) {
            recordings.push_back(Record(golden.effect, variant, golden.frames));
        }
        if (UpdatingGolden()) {
            fs::create_directories(GoldenPath(golden.effect).parent_path());
            std::ofstream(GoldenPath(golden.effect), std::ios::binary)
                << GoldenText(golden, recordings);
        }
        const GoldenFrames recorded = LoadGolden(golden.effect);
        // Catches a file that holds variants no longer listed.
        EXPECT_EQ(recorded.size(), golden.variants.size()) << "effect " << golden.effect;
        for (std::size_t v = 0; v < golden.variants.size(); ++v) {
            const std::string name = golden.variants[v].Name();
            const auto it = recorded.find(name);
            // ASSERT leaves the whole test, so the effects after a mismatch are not checked in
            // that run.
            ASSERT_NE(it, recorded.end()) << "effect " << golden.effect << " " << name;
            ASSERT_EQ(it->second.size(), recordings[v].size())
                << "effect " << golden.effect << " " << name;
            for (std::size_t t = 0; t < recordings[v].size(); ++t) {
                ASSERT_EQ(recordings[v][t], it->second[t])
                    << "effect " << golden.effect << " " << name << " tick " << t + 1 << ": "
                    << FirstDifference(it->second[t], recordings[v][t]);
            }
        }
    }
}

// The recorded waves, worked out from their rules in closed form: after t ticks the phase
// has moved t steps, forward or back.
Marks ColumnWaveAt(const Variant& v, int t) {
    // Colourful frames step the wheel by 9 per tick and 9 per column. For example, forward at tick
    // 1 and column 2 gives Wheel(27). In single colour, going back at tick 1 and column 0 reads
    // kRamp96 at Mod(-7, 96) = 89.
    const int sign = v.direction != 0 ? 1 : -1;
    if (v.colourful) {
        return ColumnFrame([&](int c) { return Wheel(sign * 9 * t + 9 * c); });
    }
    return ColumnFrame([&](int c) {
        return Scaled(kOrange, kRamp96[static_cast<std::size_t>(Mod(sign * 7 * t + 7 * c, 96))]);
    });
}

Marks PulseAt(const Variant& v, int t) {
    if (v.colourful) {
        const int sign = v.direction != 0 ? 1 : -1;
        return ColumnFrame([&](int c) { return Wheel(sign * 4 * t + 5 * c); });
    }
    // In single colour, the tick term always moves forward by 4 and only the column offset takes
    // the sign. Going back at tick 1 and column 0 reads kPulse128 at Mod(4 - 5, 128) = 127. A
    // level of 0 leaves no mark, and ColumnFrame then clears keys that an earlier column had
    // marked.
    const int sign = v.direction == 255 ? 1 : -1;
    return ColumnFrame([&](int c) -> std::optional<Colour> {
        const int level = kPulse128[static_cast<std::size_t>(Mod(4 * t + sign * 5 * (c + 1), 128))];
        if (level == 0) {
            return std::nullopt;
        }
        return Scaled(kOrange, level);
    });
}

Marks BreathingAt(const Variant& v, int t) {
    // The level depends only on the tick, stepping 2 per tick through kBreathe128. Colourful
    // frames keep a fixed wheel colour for each column and dim it by that level.
    const int level = kBreathe128[static_cast<std::size_t>(Mod(2 * t, 128))];
    if (!v.colourful) {
        return EveryKey(Scaled(kOrange, level));
    }
    return ColumnFrame([&](int c) { return Scaled(Wheel(7 * c), level); });
}

// Checks the recorded files rather than the engine, so a rewrite that breaks an effect's rule
// fails here even when the first test passes.
TEST(PreviewGolden, RecordedFramesFollowTheEffectsRules) {
    struct Rule {
        int effect;
        std::function<Marks(const Variant&, int)> at;
    };
    const Rule rules[] = {{1, ColumnWaveAt}, {2, PulseAt}, {5, BreathingAt}};
    for (const Rule& rule : rules) {
        // Dereferenced without a check, so every effect listed in rules must also be in
        // kGoldenEffects.
        const GoldenEffect& golden =
            *std::find_if(std::begin(kGoldenEffects), std::end(kGoldenEffects),
                          [&](const GoldenEffect& g) { return g.effect == rule.effect; });
        const GoldenFrames recorded = LoadGolden(rule.effect);
        for (const Variant& variant : golden.variants) {
            const auto it = recorded.find(variant.Name());
            ASSERT_NE(it, recorded.end()) << rule.effect << " " << variant.Name();
            for (std::size_t t = 0; t < it->second.size(); ++t) {
                // Recorded frame t is the one after tick t + 1, because the first entry follows
                // the first tick.
                const Marks expected = rule.at(variant, static_cast<int>(t) + 1);
                ASSERT_EQ(it->second[t], expected)
                    << "effect " << rule.effect << " " << variant.Name() << " tick " << t + 1
                    << ": " << FirstDifference(expected, it->second[t]);
            }
        }
    }

    // Ripples: the first four ticks by hand (see RipplesRiseFromBelowTheSpaceBar); in
    // colours, 1086 draws the first number of seed 1 (41): wheel 41 at 235.
    const GoldenFrames ripples = LoadGolden(13);
    // at() throws if the file lacks the "first single" block.
    const std::vector<Marks>& single = ripples.at(Variant{kFirst, false}.Name());
    const Colour at235 = Scaled(kOrange, 235);
    const Colour at215 = Scaled(kOrange, 215);
    // Guards the indexing below, so a short recording fails here instead of reading past the end.
    ASSERT_GE(single.size(), 4u);
    EXPECT_TRUE(single[0].empty());
    EXPECT_EQ(single[1], (Marks{{1086, at235}}));
    EXPECT_EQ(single[2], (Marks{{1078, at235}, {1086, at235}}));
    // By the fourth tick the ring has spread to four new keys at 235, while the two keys lit
    // earlier fade to 215.
    EXPECT_EQ(single[3], (Marks{{1065, at235},
                                {1077, at235},
                                {1079, at235},
                                {1174, at235},
                                {1078, at215},
                                {1086, at215}}));
    const std::vector<Marks>& colourful = ripples.at(Variant{kFirst, true}.Name());
    ASSERT_GE(colourful.size(), 2u);
    EXPECT_TRUE(colourful[0].empty());
    EXPECT_EQ(colourful[1], (Marks{{1086, MakeColour(0x7B, 0xEB, 0x00)}}));
}

}  // namespace
}  // namespace q804::lighting
