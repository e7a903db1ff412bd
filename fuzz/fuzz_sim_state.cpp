// The simulated keyboard keeps its memory in a state file that `q804ctl --simulate=FILE`
// opens wherever the user points it. A file that loads must describe a memory the keyboard
// could have, and saving that memory must give a file that loads as the same memory: the
// simulator saves after every write, so anything lost there is lost for good.
//
// The state file carries a check word, so most mutations of a file stop at the door. Each
// input is therefore also taken as the content of a memory, which is saved and loaded back;
// that reaches every region of the reader with data of the fuzzer's choosing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <span>
#include <vector>

#include "common/profiles.h"
#include "device/device_link.h"
#include "device/sim/keyboard_memory.h"
#include "device/transfer_engine.h"

namespace {

using q804::device::sim::KeyboardMemory;
namespace sim = q804::device::sim;
namespace settings = q804::device::settings;

void CheckLoaded(const KeyboardMemory& memory) {
    if (memory.CurrentProfile() >= q804::kProfileCount ||
        memory.macroArea.size() != std::size_t{memory.MacroUnits()} * settings::kMacroUnitBytes) {
        __builtin_trap();  // a memory the keyboard could not have
    }
}

// Saved and loaded again: the same memory, and the same file once more.
void CheckSavedAgain(const KeyboardMemory& memory) {
    const std::vector<std::uint8_t> saved = sim::SerializeState(memory);
    auto again = sim::ParseState(saved);
    if (!again || !(again.value() == memory) || sim::SerializeState(again.value()) != saved) {
        __builtin_trap();
    }
}

// Reads the input round and round, so that short inputs still fill every region.
class Filler {
  public:
    explicit Filler(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t Next() {
        if (bytes_.empty()) {
            return 0;
        }
        const std::uint8_t byte = bytes_[pos_];
        pos_ = (pos_ + 1) % bytes_.size();
        return byte;
    }
    template <typename Range>
    void Fill(Range& range) {
        for (auto& byte : range) {
            byte = Next();
        }
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

void CheckFileBytes(std::span<const std::uint8_t> bytes) {
    auto loaded = sim::ParseState(bytes);
    if (!loaded) {
        return;
    }
    const KeyboardMemory& memory = loaded.value();
    CheckLoaded(memory);
    CheckSavedAgain(memory);
    // Saving gives back the file itself; only the bytes of an absent G-bank report (and with
    // them the check word) may differ, since there is nothing to keep in them.
    const std::vector<std::uint8_t> saved = sim::SerializeState(memory);
    if (saved.size() != bytes.size()) {
        __builtin_trap();
    }
    const auto differing = static_cast<std::size_t>(std::inner_product(
        saved.begin(), saved.end(), bytes.begin(), std::size_t{0}, std::plus<>(),
        [](std::uint8_t a, std::uint8_t b) { return a != b ? std::size_t{1} : 0; }));
    const std::size_t allowed = memory.gBankReport ? 0 : q804::device::kGBankReportSize + 4;
    if (differing > allowed) {
        __builtin_trap();
    }
}

void CheckMemoryFromBytes(std::span<const std::uint8_t> bytes) {
    Filler filler(bytes);
    KeyboardMemory memory;
    filler.Fill(memory.settings);
    const std::uint8_t profile = memory.settings[settings::kCurrentProfile];
    memory.settings[settings::kCurrentProfile] =
        static_cast<std::uint8_t>(profile % q804::kProfileCount);
    filler.Fill(memory.factoryKeyTable);
    filler.Fill(memory.keyTables);
    memory.macroArea.resize(std::size_t{memory.MacroUnits()} * settings::kMacroUnitBytes);
    filler.Fill(memory.macroArea);
    filler.Fill(memory.lighting);
    filler.Fill(memory.colours);
    if (filler.Next() & 1) {
        memory.gBankReport.emplace();
        filler.Fill(*memory.gBankReport);
    }
    CheckSavedAgain(memory);

    // A current profile the keyboard does not have is refused, not loaded.
    if (profile >= q804::kProfileCount) {
        memory.settings[settings::kCurrentProfile] = profile;
        if (sim::ParseState(sim::SerializeState(memory))) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    CheckFileBytes(bytes);
    CheckMemoryFromBytes(bytes);
    return 0;
}
