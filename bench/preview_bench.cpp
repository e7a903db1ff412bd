// Speed of one step of the lighting preview, per effect, in colours and in one colour. The
// window runs a step every 50 ms on its own thread; target: each step below 50 us.
//   build/bin/preview_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "lighting/preview_engine.h"

namespace {

using namespace q804::lighting;

void PreviewTick(benchmark::State& state) {
    const int effect = static_cast<int>(state.range(0));
    const bool colourful = state.range(1) != 0;
    std::uint32_t seconds = 0;
    PreviewEngine engine(1, [&seconds] { return seconds; });
    const PreviewInput input{effect, kFirstDirection, colourful, MakeColour(255, 128, 64)};
    std::uint32_t ticks = 0;
    for (auto _ : state) {
        // The clock moves on as the window's timer would, twenty ticks a second.
        seconds = ++ticks / 20;
        benchmark::DoNotOptimize(&engine.Tick(input));
    }
    state.SetLabel("effect " + std::to_string(effect) + (colourful ? " colourful" : " single"));
}

void AllEffects(benchmark::internal::Benchmark* bench) {
    for (const int effect : {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 18, 20}) {
        for (const int colourful : {1, 0}) {
            bench->Args({effect, colourful});
        }
    }
}

BENCHMARK(PreviewTick)->Apply(AllEffects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
