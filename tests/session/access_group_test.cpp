// One keyboard, two threads: Apply on the window's worker while arrivals read the keyboard
// on the presence thread. Each holds the keyboard for its whole group, so no report of one
// thread lands inside the other's begin ... end, and a read sees the macro area as one Apply
// or the next left it, never half written.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/utf.h"
#include "lighting/user_modes.h"
#include "model/key_tables.h"
#include "model/profile_file.h"
#include "tests/support/arranged_store.h"
#include "tests/support/keyboard_rig.h"
#include "tests/support/session_rig.h"

namespace q804::session {
namespace {

constexpr int kRounds = 20;

// Round r's macros: r % 3 + 1 macros, macro m named "r<r>m<m>" with (r + m) % 9 + 1 actions.
// Every size differs from the last round's, so a read between the chunks of a write would
// find a header and a body that do not belong together.
std::vector<model::MacroRecord> MacrosOfRound(int round) {
    std::vector<model::MacroRecord> macros;
    for (int m = 0; m < round % 3 + 1; ++m) {
        model::MacroRecord macro;
        macro.setId(static_cast<std::uint16_t>(m + 1));
        macro.setName(Utf8ToUtf16("r" + std::to_string(round) + "m" + std::to_string(m)));
        macro.setLoopCount(1);
        std::vector<model::MacroAction> actions;
        for (int a = 0; a < (round + m) % 9 + 1; ++a) {
            actions.push_back({20, 0x01E, static_cast<std::uint16_t>(a % 2)});
        }
        macro.setActions(actions);
        macros.push_back(macro);
    }
    return macros;
}

// Whether a macro list is exactly what some round wrote.
bool IsSomeRound(const std::vector<model::MacroRecord>& macros) {
    if (macros.empty()) {
        return true;  // the factory-fresh keyboard, before the first Apply
    }
    const std::string first = Utf16ToUtf8(macros.front().name());
    const std::size_t split = first.find('m');
    if (first.size() < 2 || first[0] != 'r' || split == std::string::npos || split < 2) {
        return false;
    }
    const std::vector<model::MacroRecord> expected =
        MacrosOfRound(std::stoi(first.substr(1, split - 1)));
    if (macros.size() != expected.size()) {
        return false;
    }
    for (std::size_t m = 0; m < macros.size(); ++m) {
        if (macros[m].name() != expected[m].name() ||
            macros[m].usableActionCount() != expected[m].usableActionCount()) {
            return false;
        }
    }
    return true;
}

// Every report sent, with the thread that sent it.
class WireLog {
  public:
    void Record(std::span<const std::uint8_t> report) {
        std::lock_guard lock(mutex_);
        sent_.push_back({std::this_thread::get_id(), report[device::report::kCommand]});
    }
    // Reports of another thread sent between a thread's begin and its end of an access.
    int ForeignReportsInsideGroups() {
        std::lock_guard lock(mutex_);
        int foreign = 0;
        std::thread::id owner;
        bool open = false;
        for (const Sent& report : sent_) {
            if (open && report.thread != owner) {
                ++foreign;
            }
            if (report.command == static_cast<std::uint8_t>(device::Command::kBeginAccess)) {
                open = true;
                owner = report.thread;
            } else if (report.command == static_cast<std::uint8_t>(device::Command::kEndAccess) &&
                       report.thread == owner) {
                open = false;
            }
        }
        return foreign;
    }

  private:
    struct Sent {
        std::thread::id thread;
        std::uint8_t command;
    };
    std::mutex mutex_;
    std::vector<Sent> sent_;
};

TEST(AccessGroup, ReadsNeverLandInsideAnotherThreadsWrites) {
    // The keyboard's own pause before the end of an access: the other thread's chance.
    device::EngineTiming timing = testing::FastTiming();
    timing.endAccessPause = std::chrono::milliseconds(5);
    testing::SessionRig rig({}, timing);
    KeyboardSession& session = *rig.session;
    ASSERT_TRUE(session.ReadKeyboardBasics());
    ASSERT_TRUE(session.LoadWorkingFile());
    rig.keyboard->SetLatency(std::chrono::milliseconds(1));
    WireLog wire;
    session.SetTrace([&](char direction, std::span<const std::uint8_t> report) {
        if (direction == '>') {
            wire.Record(report);
        }
    });

    std::atomic<bool> applying{true};
    std::atomic<int> applied{0};
    std::thread apply([&] {
        for (int round = 1; round <= kRounds; ++round) {
            {
                auto lock = session.store().working.Lock();
                testing::ArrangedStore(session).working.macros() = MacrosOfRound(round);
            }
            if (session.Apply(false)) {
                ++applied;
            }
        }
        applying = false;
    });

    // The arrival side mixes reloads (which replace the working store, and with it an edit
    // the Apply side has not applied yet) with plain reads of what the keyboard holds (which
    // leave the store to the Apply side).
    int reads = 0;
    std::vector<std::string> faults;
    const std::filesystem::path exported = rig.dir / "read.fwc";
    while (applying || reads < 2) {
        ++reads;
        std::vector<model::MacroRecord> macros;
        if (reads % 3 == 1) {
            const session::ReloadOutcome outcome = session.ReloadFromKeyboard();
            if (outcome.kind != session::ReloadOutcome::Kind::kLoaded) {
                faults.push_back("reload " + std::to_string(reads) + ": " +
                                 (outcome.problem ? outcome.problem->message : "not loaded"));
                continue;
            }
            auto lock = session.store().working.Lock();
            macros = session.store().working.macros();
        } else {
            if (Status read = session.BackupFromKeyboard(exported); !read) {
                faults.push_back("read " + std::to_string(reads) + ": " + read.error().message);
                continue;
            }
            model::WorkingStore store;
            if (!model::LoadStoreFile(exported, store)) {
                faults.push_back("read " + std::to_string(reads) + " wrote no usable file");
                continue;
            }
            macros = store.macros();
        }
        if (!IsSomeRound(macros)) {
            faults.push_back("read " + std::to_string(reads) + " mixed two rounds");
        }
    }
    apply.join();
    session.SetTrace(nullptr);

    EXPECT_EQ(applied.load(), kRounds);
    EXPECT_GT(reads, 2);
    EXPECT_EQ(wire.ForeignReportsInsideGroups(), 0);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();

    // Alone again, an Apply and a reload give back exactly what was applied.
    {
        auto lock = session.store().working.Lock();
        testing::ArrangedStore(session).working.macros() = MacrosOfRound(kRounds + 1);
    }
    ASSERT_TRUE(session.Apply(false));
    ASSERT_EQ(session.ReloadFromKeyboard().kind, session::ReloadOutcome::Kind::kLoaded);
    const std::vector<model::MacroRecord> last = MacrosOfRound(kRounds + 1);
    ASSERT_EQ(session.store().working.macros().size(), last.size());
    EXPECT_EQ(session.store().working.macros().front().name(), last.front().name());
}

TEST(AccessGroup, LightingWritesAndReadsOfTwoThreadsNeverInterleave) {
    device::EngineTiming timing = testing::FastTiming();
    timing.endAccessPause = std::chrono::milliseconds(2);
    testing::SessionRig rig({}, timing);
    KeyboardSession& session = *rig.session;
    LightingControl& lighting = session.lighting();
    rig.keyboard->SetLatency(std::chrono::milliseconds(1));
    WireLog wire;
    session.SetTrace([&](char direction, std::span<const std::uint8_t> report) {
        if (direction == '>') {
            wire.Record(report);
        }
    });

    // One thread paints profile 1's keys, one colour per key; the other reads the lighting,
    // moves profile 2's brightness and uploads profile 2's user mode, as an arrival and the
    // panel would at the same time.
    constexpr int kKeys = 30;
    auto colourOf = [](int row) {
        return lighting::MakeColour(static_cast<std::uint8_t>(row), 0x40,
                                    static_cast<std::uint8_t>(255 - row));
    };
    std::atomic<bool> painting{true};
    std::vector<std::string> faults;
    std::thread painter([&] {
        for (int row = 0; row < kKeys; ++row) {
            const PaintResult painted = lighting.PaintKey(
                0, model::kKeyButtonOrder[static_cast<std::size_t>(row)].button, colourOf(row));
            if (!painted.painted || !painted.keyboard) {
                faults.push_back("paint " + std::to_string(row));
            }
        }
        painting = false;
    });
    int rounds = 0;
    std::vector<std::string> readFaults;
    while (painting || rounds < 2) {
        ++rounds;
        if (!lighting.Read()) {
            readFaults.push_back("read " + std::to_string(rounds));
        }
        if (!lighting.Write(1, lighting::BrightnessChange(rounds % 6))) {
            readFaults.push_back("write " + std::to_string(rounds));
        }
        if (!lighting.LoadUserMode(1).upload) {
            readFaults.push_back("upload " + std::to_string(rounds));
        }
    }
    painter.join();
    session.SetTrace(nullptr);

    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_TRUE(readFaults.empty()) << readFaults.front();
    EXPECT_EQ(wire.ForeignReportsInsideGroups(), 0);
    const device::sim::KeyboardMemory memory = rig.keyboard->Memory();
    const auto area = memory.ColourArea(0);
    for (int row = 0; row < kKeys; ++row) {
        const auto index = static_cast<std::size_t>(
            model::kKeyButtonOrder[static_cast<std::size_t>(row)].colourIndex);
        const lighting::Colour colour = colourOf(row);
        EXPECT_EQ(area[index * 3], lighting::RedOf(colour)) << row;
        EXPECT_EQ(area[index * 3 + 2], lighting::BlueOf(colour)) << row;
    }
}

}  // namespace
}  // namespace q804::session
