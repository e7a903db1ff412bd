// Speed of the profile-file, macro-area and arrival paths on the largest configuration the
// formats allow: 100 macros of 2000 actions and a long text on many keys. Target: each
// operation below 5 ms.
//   build/bin/model_bench

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/host_data.h"
#include "model/key_table_codec.h"
#include "model/macro_area.h"
#include "model/profile_file.h"

namespace {

using namespace q804::model;

// Fills the store to the limits the formats allow, starting from a freshly installed default
// store: kMaxMacros macros of kMacroMaxActions actions each, then a 259-character string on slots
// 1 to 255 of three profiles. Odd slots get type 3 and even slots type 6, which TypeName lists as
// LaunchProgram and TextBlock.
void FillLargest(AssignmentStore& store) {
    store.InstallNewDefaultStore();
    std::vector<MacroAction> actions;
    for (std::size_t i = 0; i < kMacroMaxActions; ++i) {
        // The fields vary with the index so that the actions differ. For i = 401 they are 10,
        // 0x011 and 1; the first field steps by 10 from 0 to 3990 and the third alternates 0 and
        // 1.
        actions.push_back({static_cast<std::uint32_t>(i % 400 * 10),
                           static_cast<std::uint16_t>(0x010 + i % 40),
                           static_cast<std::uint16_t>(i % 2)});
    }
    for (int id = 1; id <= kMaxMacros; ++id) {
        MacroRecord macro;
        macro.setId(static_cast<std::uint16_t>(id));
        // Each macro gets a 249-character name of one letter, 'a' plus id % 26: macro 1 is all 'b'
        // and macro 26 all 'a'.
        macro.setName(std::u16string(249, static_cast<char16_t>(u'a' + id % 26)));
        macro.setLoopCount(3);
        macro.setActions(actions);
        store.working.macros().push_back(macro);
    }
    // A long program path or text on every key of every profile.
    for (int profile = 0; profile < 3; ++profile) {
        // Slot 0 is left as the default store has it; only slots 1 to 255 are filled.
        for (int slot = 1; slot < 256; ++slot) {
            store.working.SetEntry(profile, slot,
                                   {.type = static_cast<std::uint16_t>(slot % 2 ? 3 : 6)},
                                   std::u16string(259, u'x'));
        }
    }
}

// Built once, this is the input of every benchmark: the filled store and its saved file. The
// process id in the file name keeps parallel runs from writing the same file, and a failed save
// throws out of File().
struct LargestFile {
    LargestFile() {
        FillLargest(store);
        path = std::filesystem::temp_directory_path() /
               ("q804-bench-" + std::to_string(::getpid()) + ".fwc");
        if (!SaveStoreFile(path, store.working)) {
            throw std::runtime_error("cannot write the benchmark file");
        }
    }
    // Runs at static destruction, after the last benchmark, so the temporary file does not outlive
    // the run.
    ~LargestFile() { std::filesystem::remove(path); }
    AssignmentStore store;
    std::filesystem::path path;
};

// The function-local static builds the file on first use, and each benchmark calls this before its
// timed loop, so the construction is never part of a measured iteration.
LargestFile& File() {
    static LargestFile file;
    return file;
}

// Each iteration times validation and a full load into a fresh WorkingStore together. A failure
// stops the run with an error, so a short failing path is not reported as a fast one.
void BM_ValidateAndLoadLargestProfileFile(benchmark::State& state) {
    LargestFile& file = File();
    for (auto _ : state) {
        if (ValidateProfileFile(file.path) != kProfileValid) {
            state.SkipWithError("the file does not validate");
            break;
        }
        WorkingStore target;
        if (!LoadStoreFile(file.path, target)) {
            state.SkipWithError("the file does not load");
            break;
        }
        // Keeps the loaded store in use so the load cannot be optimised away.
        benchmark::DoNotOptimize(target.stringBytes());
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file.path));
}
BENCHMARK(BM_ValidateAndLoadLargestProfileFile)->Unit(benchmark::kMillisecond);

void BM_SaveLargestProfileFile(benchmark::State& state) {
    LargestFile& file = File();
    // Saves to a sibling file so the shared input file stays unchanged for the other benchmarks.
    const auto out = file.path.string() + ".out";
    for (auto _ : state) {
        if (!SaveStoreFile(out, file.store.working)) {
            state.SkipWithError("cannot save");
            break;
        }
    }
    std::filesystem::remove(out);
}
BENCHMARK(BM_SaveLargestProfileFile)->Unit(benchmark::kMillisecond);

void BM_EncodeLargestMacroArea(benchmark::State& state) {
    LargestFile& file = File();
    const auto& macros = file.store.working.macros();
    const MacroAreaSize sizes = MacroAreaSizes(macros);
    // Sized for the area with names, matching the true passed to EncodeMacroArea below.
    std::vector<std::uint8_t> area(sizes.withNames);
    for (auto _ : state) {
        EncodeMacroArea(area, true, macros);
        benchmark::DoNotOptimize(area.data());
    }
    state.counters["area_bytes"] = static_cast<double>(area.size());
}
BENCHMARK(BM_EncodeLargestMacroArea)->Unit(benchmark::kMillisecond);

// An arrival on the largest configuration: what the keyboard holds is what the working file
// encodes to, so every entry and macro is compared and kept.
void BM_KeepHostOnlyDataOnLargest(benchmark::State& state) {
    LargestFile& file = File();
    auto previous = ReadStoreFile(file.path);
    if (!previous) {
        state.SkipWithError("the file does not load");
        return;
    }
    const KeyTable matrix = DefaultMatrix::BuiltIn();
    std::array<KeyTable, q804::kProfileCount> tables{};
    {
        // The snapshot lock is held while the snapshot is taken and every profile's table is
        // encoded from it.
        auto lock = file.store.snapshot.Lock();
        if (!file.store.TakeUploadSnapshot()) {
            state.SkipWithError("no snapshot");
            return;
        }
        for (int profile = 0; profile < q804::kProfileCount; ++profile) {
            tables[static_cast<std::size_t>(profile)] =
                EncodeKeyTable(file.store.snapshot, profile, matrix);
        }
    }
    const auto& macros = file.store.working.macros();
    // Sized without names, matching the false passed to EncodeMacroArea.
    std::vector<std::uint8_t> area(MacroAreaSizes(macros).withoutNames);
    EncodeMacroArea(area, false, macros);
    // The keyboard's side starts as the file's image and macros. Decoding the encoded tables back
    // into it then makes it what the working file encodes to, so the merge finds every entry
    // equal.
    LoadedStore fromKeyboard{previous.value().image, macros, {}};
    for (int profile = 0; profile < q804::kProfileCount; ++profile) {
        DecodeKeyTable(fromKeyboard.image, profile, tables[static_cast<std::size_t>(profile)],
                       matrix);
    }
    // The arrival hands both stores over; their copies here are not the merge's time.
    for (auto _ : state) {
        // KeepHostOnlyData consumes both stores by move, so each iteration needs fresh copies, and
        // these are made with the clock stopped.
        state.PauseTiming();
        LoadedStore before = previous.value();
        LoadedStore read = fromKeyboard;
        state.ResumeTiming();
        LoadedStore merged =
            KeepHostOnlyData(std::move(before), std::move(read), tables, area, matrix);
        benchmark::DoNotOptimize(merged.macros.data());
    }
}
BENCHMARK(BM_KeepHostOnlyDataOnLargest)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
