#pragma once

// What the preview tests share: marks of a frame as a map, hand-worked colours of the
// tables, and an engine with its clock under the test's control.

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "lighting/lighting_state.h"
#include "lighting/preview_engine.h"
#include "lighting/preview_levels.h"
#include "lighting/preview_tables.h"
#include "lighting/wave_planes.h"
#include "model/key_tables.h"

namespace q804::lighting::preview_test {

namespace fs = std::filesystem;

// A single colour whose channels scale to different values, so that a channel mixed up or
// rounded the wrong way shows.
constexpr Colour kOrange = MakeColour(255, 128, 64);

constexpr std::uint8_t kFirst = kFirstDirection;
constexpr std::uint8_t kSecond = kSecondDirection;

// The marks of a frame: button id to colour, for the keys that have one.
using Marks = std::map<int, Colour>;

inline Marks MarksOf(const PreviewFrame& frame) {
    Marks marks;
    for (int id = kPreviewFirstButton; id < kPreviewFirstButton + kPreviewButtonSpan; ++id) {
        if (frame.Of(id).shown) {
            marks[id] = frame.Of(id).colour;
        }
    }
    return marks;
}

inline std::string Hex(Colour colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t channel : {RedOf(colour), GreenOf(colour), BlueOf(colour)}) {
        text += kDigits[channel >> 4];
        text += kDigits[channel & 0xF];
    }
    return text;
}

inline std::string Describe(const Marks& marks) {
    std::string text;
    for (const auto& [id, colour] : marks) {
        text += std::to_string(id) + ":" + Hex(colour) + " ";
    }
    return text.empty() ? "(no marks)" : text;
}

// Where two frames part: the first key whose mark differs.
inline std::string FirstDifference(const Marks& expected, const Marks& actual) {
    for (int id = kPreviewFirstButton; id < kPreviewFirstButton + kPreviewButtonSpan; ++id) {
        const auto e = expected.find(id);
        const auto a = actual.find(id);
        const std::string want = e == expected.end() ? "none" : Hex(e->second);
        const std::string got = a == actual.end() ? "none" : Hex(a->second);
        if (want != got) {
            return "key " + std::to_string(id) + ": expected " + want + ", got " + got;
        }
    }
    return "";
}

// Each channel times v / 255, rounded down: written out here rather than taken from the
// engine, so that both have to agree with the rule.
inline Colour Scaled(Colour base, int v) {
    const auto part = [v](int channel) { return static_cast<std::uint8_t>(channel * v / 255); };
    return MakeColour(part(RedOf(base)), part(GreenOf(base)), part(BlueOf(base)));
}

inline int Mod(int value, int length) {
    return (value % length + length) % length;
}

inline Colour Wheel(int at) {
    return kColourWheel[static_cast<std::size_t>(Mod(at, kWheelSize))];
}

inline std::vector<int> KeysOfColumn(int column) {
    std::vector<int> keys;
    for (const std::uint16_t key : kKeyGrid[static_cast<std::size_t>(column)]) {
        if (key != kNoPreviewKey) {
            keys.push_back(key);
        }
    }
    return keys;
}

// A frame painted column by column; a key that spans two columns shows the later one's.
inline Marks ColumnFrame(const std::function<std::optional<Colour>(int column)>& colourOf) {
    Marks marks;
    for (int c = 0; c < kGridColumns; ++c) {
        const std::optional<Colour> colour = colourOf(c);
        for (const int key : KeysOfColumn(c)) {
            if (colour) {
                marks[key] = *colour;
            } else {
                marks.erase(key);
            }
        }
    }
    return marks;
}

inline Marks EveryKey(Colour colour) {
    Marks marks;
    for (const int key : kPreviewMarkableKeys) {
        marks[key] = colour;
    }
    return marks;
}

// An engine on a clock the test sets.
struct Rig {
    std::uint32_t seconds = 1;
    PreviewEngine engine;

    explicit Rig(std::uint32_t seed = 1) : engine(seed, [this] { return seconds; }) {}
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    Marks Tick(int effect, std::uint8_t direction = kFirst, bool colourful = true,
               Colour colour = kOrange) {
        return MarksOf(engine.Tick({effect, direction, colourful, colour}));
    }
    std::vector<Marks> Ticks(int count, int effect, std::uint8_t direction = kFirst,
                             bool colourful = true, Colour colour = kOrange) {
        std::vector<Marks> frames;
        for (int i = 0; i < count; ++i) {
            frames.push_back(Tick(effect, direction, colourful, colour));
        }
        return frames;
    }
};

// The keys of a frame drawn at one brightness of a white single colour.
inline std::set<int> KeysAt(const Marks& marks, std::uint8_t brightness) {
    std::set<int> keys;
    for (const auto& [id, colour] : marks) {
        if (colour == MakeColour(brightness, brightness, brightness)) {
            keys.insert(id);
        }
    }
    return keys;
}

}  // namespace q804::lighting::preview_test
