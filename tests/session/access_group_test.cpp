// One keyboard, two threads: an Apply on the window's worker while an arrival reloads on the
// presence thread. Each holds the keyboard for its whole group, so the reload reads the
// macro area as one Apply or the next left it, never half written.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/utf.h"
#include "model/key_tables.h"
#include "tests/support/session_rig.h"

namespace q804::session {
namespace {

constexpr int kRounds = 30;

// Round r's macros: r % 3 + 1 macros, macro m named "r<r>m<m>" with (r + m) % 9 + 1 actions.
// Every size differs from the last round's, so a reload between the chunks of a write would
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
    if (first.size() < 2 || first[0] != 'r' || split == std::string::npos) {
        return false;
    }
    const int round = std::stoi(first.substr(1, split - 1));
    const std::vector<model::MacroRecord> expected = MacrosOfRound(round);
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

TEST(AccessGroup, ReloadNeverSeesAHalfWrittenMacroArea) {
    testing::SessionRig rig;
    KeyboardSession& session = *rig.session;
    ASSERT_TRUE(session.ReadKeyboardBasics());
    ASSERT_TRUE(session.LoadWorkingFile());
    rig.keyboard->SetLatency(std::chrono::milliseconds(1));

    std::atomic<bool> applying{true};
    std::atomic<int> applied{0};
    std::thread apply([&] {
        for (int round = 1; round <= kRounds; ++round) {
            {
                auto lock = session.store().working.Lock();
                session.store().working.macros() = MacrosOfRound(round);
            }
            if (session.Apply(false)) {
                ++applied;
            }
        }
        applying = false;
    });

    int reloads = 0;
    std::vector<std::string> faults;
    while (applying || reloads == 0) {
        const model::ReloadOutcome outcome = session.ReloadFromKeyboard();
        ++reloads;
        if (outcome.kind != model::ReloadOutcome::Kind::kLoaded) {
            faults.push_back("reload " + std::to_string(reloads) + ": " +
                             (outcome.problem ? outcome.problem->message : "not loaded"));
            continue;
        }
        std::vector<model::MacroRecord> macros;
        {
            auto lock = session.store().working.Lock();
            macros = session.store().working.macros();
        }
        if (!IsSomeRound(macros)) {
            faults.push_back("reload " + std::to_string(reloads) + " mixed two rounds");
        }
    }
    apply.join();

    EXPECT_EQ(applied.load(), kRounds);
    EXPECT_GT(reloads, 1);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
    // The keyboard ends with one round's macros (a reload between the edit and its Apply
    // may have put an earlier round's back in the store).
    ASSERT_EQ(session.ReloadFromKeyboard().kind, model::ReloadOutcome::Kind::kLoaded);
    EXPECT_FALSE(session.store().working.macros().empty());
    EXPECT_TRUE(IsSomeRound(session.store().working.macros()));
}

}  // namespace
}  // namespace q804::session
