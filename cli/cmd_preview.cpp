// q804ctl preview: the frames the drawn keyboard's lighting preview shows for an effect, as the
// window would draw them tick by tick. Nothing here needs the keyboard: the preview runs on
// the panel's settings alone.

#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/lighting_common.h"
#include "lighting/lighting_state.h"
#include "lighting/preview_engine.h"
#include "lighting/preview_tables.h"

namespace q804::cli {

namespace {

using lighting::Colour;

// Turns the command-line options into a PreviewInput, runs a PreviewEngine for the requested
// number of ticks and prints each frame, either as text lines or as one JSON array.
// ParsePreviewRun checks every option before any output starts. The engine's clock is a lambda
// that reads the loop's frame counter, so the sparkles' time depends only on the seed and the
// frame number, and identical arguments print identical output. No keyboard and no working file is
// opened.
constexpr int kDefaultFrames = 20;
constexpr int kMostFrames = 100000;
constexpr std::uint32_t kDefaultSeed = 1;
// The window's preview timer runs every 50 ms.
constexpr int kFramesPerSecond = 20;

constexpr std::string_view kPreviewHelp =
    "Usage: q804ctl preview --effect N [--direction first|second] [--colourful on|off]\n"
    "                       [--colour RRGGBB] [--frames K] [--seed S] [--json]\n"
    "\n"
    "Prints the frames of the configurator's lighting preview of effect N (0-255): the\n"
    "colour mark of every key after each of K ticks of its 50 ms timer, frame k after\n"
    "tick k (the first tick also starts the effect). No keyboard is needed.\n"
    "\n"
    "  --effect N                  the effect code; effects without animation (7, 8, 9,\n"
    "                              17), the per-key effect 20 and codes without a preview\n"
    "                              mark no key\n"
    "  --direction first|second    default: second\n"
    "  --colourful on|off          many colours or one; default: on, or off when --colour\n"
    "                              is given\n"
    "  --colour RRGGBB             the single colour as hex digits; default: FFFFFF\n"
    "  --frames K                  1-100000; default: 20\n"
    "  --seed S                    0-4294967295; default: 1. The pseudo-random colours start\n"
    "                              from S, and the clock the sparkles read starts at S\n"
    "                              seconds and moves on every 20 frames, so that the same\n"
    "                              arguments always print the same frames\n"
    "  --json                      for scripts: a list of K objects, one per frame, each\n"
    "                              mapping every key button id the preview can mark (as a\n"
    "                              decimal string) to its colour \"RRGGBB\", or to null when\n"
    "                              the key has no mark\n"
    "\n"
    "Without --json, one line per frame: the frame number and the marked keys as\n"
    "ID=RRGGBB.\n"
    "\n"
    "Examples:\n"
    "  q804ctl preview --effect 13 --frames 3\n"
    "  q804ctl preview --effect 13 --colourful off --frames 40 --json\n"
    "\n";

// One parsed invocation: the panel settings the engine reads on each tick, plus the number of
// ticks to run and the seed for its random colours and its clock.
struct PreviewRun {
    lighting::PreviewInput input;
    int frames = kDefaultFrames;
    std::uint32_t seed = kDefaultSeed;
};

// from_chars for an unsigned type takes only digits, with no sign or spaces, and reports a value
// above 4294967295 as an error. The end check then refuses trailing text, so '-1', '4294967296'
// and '12x' all give nothing.
std::optional<std::uint32_t> SeedNumber(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) {
        return std::nullopt;
    }
    return value;
}

// Every value checked; the message of the first bad one otherwise.
Result<PreviewRun> ParsePreviewRun(const ParsedArguments& parsed) {
    // Options are checked in a fixed order (effect, direction, colour, colourful, frames, seed),
    // so the first bad one in that order decides the message.
    PreviewRun run;
    const auto effect = parsed.Value("effect");
    // --effect is the only option that must be given; every other option has a default.
    if (!effect) {
        return Error{"give the effect: --effect N"};
    }
    const auto code = NumberIn(*effect, 0, 255);
    if (!code) {
        return Error{"--effect is an effect code 0-255, not '" + *effect + "'"};
    }
    run.input.effect = *code;

    // Defaults to the second direction; any value other than first or second is refused.
    run.input.direction = lighting::kSecondDirection;
    if (const auto direction = parsed.Value("direction")) {
        if (SameLetters(*direction, "first")) {
            run.input.direction = lighting::kFirstDirection;
        } else if (!SameLetters(*direction, "second")) {
            return Error{"--direction is first or second, not '" + *direction + "'"};
        }
    }

    run.input.colour = lighting::kWhite;
    const auto colour = parsed.Value("colour");
    if (colour) {
        const auto picked = ParseColour(*colour);
        if (!picked) {
            return Error{"--colour is six hex digits RRGGBB (for example FF8000), not '" + *colour +
                         "'"};
        }
        run.input.colour = *picked;
    }
    // As on the panel, picking a colour means one colour unless asked otherwise.
    run.input.colourful = !colour;
    // An explicit --colourful overrides the default set just above, in either direction. '--colour
    // 00FF00' alone gives one green colour, while adding '--colourful on' keeps many colours.
    if (const auto colourful = parsed.Value("colourful")) {
        if (SameLetters(*colourful, "on")) {
            run.input.colourful = true;
        } else if (SameLetters(*colourful, "off")) {
            run.input.colourful = false;
        } else {
            return Error{"--colourful is on or off, not '" + *colourful + "'"};
        }
    }

    // Frames and seed keep the defaults 20 and 1 when they are not given.
    if (const auto frames = parsed.Value("frames")) {
        const auto count = NumberIn(*frames, 1, kMostFrames);
        if (!count) {
            return Error{"--frames is a number from 1 to " + std::to_string(kMostFrames) +
                         ", not '" + *frames + "'"};
        }
        run.frames = *count;
    }
    if (const auto seed = parsed.Value("seed")) {
        const auto number = SeedNumber(*seed);
        if (!number) {
            return Error{"--seed is a number from 0 to 4294967295, not '" + *seed + "'"};
        }
        run.seed = *number;
    }
    return run;
}

// Every markable key is written, marked or not, so every frame object has the same keys. Keys are
// written as decimal strings because JSON object keys are strings; an unmarked key maps to null.
void PrintFrameJson(std::ostream& out, const lighting::PreviewFrame& frame) {
    JsonWriter json;
    json.BeginObject();
    for (const int key : lighting::kPreviewMarkableKeys) {
        json.Key(std::to_string(key));
        const lighting::PreviewMark& mark = frame.Of(key);
        if (mark.shown) {
            json.String(ColourHex(mark.colour));
        } else {
            json.Null();
        }
    }
    json.EndObject();
    out << json.text();
}

// Only marked keys are printed, for example '7: 12=FF0000 13=00FF00'. A frame with none still gets
// its own line, '7: no marks', so there is always one line per frame.
void PrintFrameText(std::ostream& out, int number, const lighting::PreviewFrame& frame) {
    out << number << ':';
    bool any = false;
    for (const int key : lighting::kPreviewMarkableKeys) {
        const lighting::PreviewMark& mark = frame.Of(key);
        if (mark.shown) {
            out << ' ' << key << '=' << ColourHex(mark.colour);
            any = true;
        }
    }
    out << (any ? "\n" : " no marks\n");
}

}  // namespace

int RunPreview(CliContext& context, std::span<const std::string> args) {
    static constexpr OptionSpec kOptions[] = {
        {"help", false},     {"json", false},  {"effect", true}, {"direction", true},
        {"colourful", true}, {"colour", true}, {"frames", true}, {"seed", true}};
    int exitCode = kExitOk;
    auto parsed = ParseOptions(context, "preview", args, kOptions, kPreviewHelp, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (auto problem = PositionalProblem(parsed->positional, 0, "")) {
        return UsageError(context, "preview", *problem);
    }
    auto run = ParsePreviewRun(*parsed);
    if (!run) {
        return UsageError(context, "preview", run.error().message);
    }
    const PreviewRun& settings = run.value();

    // frame is declared before the engine so that the clock lambda can capture it by reference.
    // The loop below advances this same variable, so each Tick reads the current frame number.
    int frame = 0;
    const std::uint32_t start = settings.seed;
    // The clock is start + (frame - 1) / 20. With seed 5, frames 1-20 read 5 seconds and frames
    // 21-40 read 6, one second per 20 ticks of 50 ms.
    lighting::PreviewEngine engine(settings.seed, [&frame, start] {
        return start + static_cast<std::uint32_t>((frame - 1) / kFramesPerSecond);
    });
    const bool json = parsed->Has("json");
    std::ostream& out = context.out();
    // Frames are numbered from 1, so frame k is the state after tick k, as the help describes.
    for (frame = 1; frame <= settings.frames; ++frame) {
        const lighting::PreviewFrame& marks = engine.Tick(settings.input);
        if (json) {
            // The opening bracket comes with the first frame and ',\n' comes before each later
            // one. Since there is always at least one frame, the output is one array that is never
            // empty.
            out << (frame == 1 ? "[" : ",\n");
            PrintFrameJson(out, marks);
        } else {
            PrintFrameText(out, frame, marks);
        }
    }
    if (json) {
        out << "]\n";
    }
    return kExitOk;
}

}  // namespace q804::cli
