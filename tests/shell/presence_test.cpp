/*
 * Drives PresenceHandler, which reacts to a reported keyboard count of 1 or 0, over a simulated
 * keyboard session, and records in order every request it makes of the window through
 * WindowRecorder's callbacks. Run handles one report before returning; Start hands reports to the
 * handler's own threads, WaitIdle waits for them and Stop ends them. Tests then compare the
 * recorded events and the ShellState fields deviceCount, autoOpenDone and savedTrayIconId with
 * what an arrival or a removal should have done. In particular, they check that the window is
 * opened by the handler only once.
 */
#include "shell/presence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/session_rig.h"

namespace q804 {
namespace {

using namespace std::chrono_literals;

// What the presence handler asked of the window, in order; safe from the handler's threads.
class WindowRecorder {
  public:
    // Each callback only records a line; send also marks itself as running for 2 ms, so
    // MaxConcurrentRuns shows whether two sends ever overlapped.
    PresenceCallbacks Callbacks() {
        PresenceCallbacks callbacks;
        callbacks.send = [this](std::uint32_t message, std::uint32_t code) {
            Enter();
            Add("send " + Hex(message) + " " + Hex(code));
            std::this_thread::sleep_for(2ms);  // long enough for an overlap to show
            Leave();
        };
        callbacks.post = [this](std::uint32_t message, std::uint32_t code) {
            Add("post " + Hex(message) + " " + Hex(code));
        };
        callbacks.hideWindow = [this] { Add("hide"); };
        callbacks.setTrayIcon = [this](int icon) { Add("tray " + std::to_string(icon)); };
        callbacks.showMessage = [this](std::string_view key) {
            Add("message " + std::string(key));
        };
        callbacks.reloadFromKeyboard = [this] { Add("reload"); };
        return callbacks;
    }

    // Returns a copy taken under the lock, so the test can read it while the handler's threads
    // still add events.
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    int MaxConcurrentRuns() {
        std::lock_guard lock(mutex_);
        return maxInside_;
    }
    // Searches a snapshot, so polling from the test thread never holds the lock while a callback
    // wants it.
    bool Has(const std::string& event) {
        auto events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }

  private:
    // Upper-case hex without leading zeros, e.g. 0 gives "0" and 0x1A gives "1A", the form the
    // expected event strings use.
    static std::string Hex(std::uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", value);
        return text;
    }
    void Add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    // inside_ counts sends running now and maxInside_ keeps its peak: two overlapping sends raise
    // it to 2.
    void Enter() {
        std::lock_guard lock(mutex_);
        maxInside_ = std::max(maxInside_, ++inside_);
    }
    void Leave() {
        std::lock_guard lock(mutex_);
        --inside_;
    }

    std::mutex mutex_;
    std::vector<std::string> events_;
    int inside_ = 0;
    int maxInside_ = 0;
};

class PresenceTest : public ::testing::Test {
  protected:
    // Made on first use, so every field the test sets on shell_ before its first call is already
    // in place when the handler is built.
    PresenceHandler& Handler() {
        if (!handler_) {
            handler_ = std::make_unique<PresenceHandler>(
                shell_, *rig_.session, recorder_.Callbacks(), PresenceTiming{1ms});
        }
        return *handler_;
    }

    const model::DeviceState& State() const { return rig_.session->deviceState(); }

    // macroUnits = 7 is what the arrival test finds again as a macro capacity of 7 * 128.
    testing::SessionRig rig_{{.macroUnits = 7}};
    ShellState shell_;
    WindowRecorder recorder_;
    // Declared last, so it is destroyed first, before the recorder its callbacks capture and the
    // rig whose session it was given.
    std::unique_ptr<PresenceHandler> handler_;
};

// With initDone set, one arrival reads from the keyboard, sets the icon and posts the opening;
// afterwards the session's macro capacity and default matrix equal the simulated keyboard's.
TEST_F(PresenceTest, ArrivalChecksFirmwareReadsTheKeyboardAndOpensTheWindowOnce) {
    shell_.initDone = 1;
    Handler().Run(1);
    // The opening post comes last, after the tray icon has been set.
    const std::vector<std::string> expected = {"send 5350 564552", "reload", "send 5452 50524F46",
                                               "tray 141", "post 5350 4F50454E"};
    EXPECT_EQ(recorder_.Events(), expected);
    EXPECT_EQ(shell_.deviceCount, 1);
    EXPECT_EQ(shell_.savedTrayIconId, shell::kIconKeyboard);
    EXPECT_EQ(shell_.autoOpenDone, 1);
    EXPECT_EQ(State().macroCapacity, 7u * 128u);
    const auto factory = rig_.keyboard->Memory().factoryKeyTable;
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), State().defaultMatrix.Copy().begin()));
}

// The removal sends a message, hides the window and changes the icon; the second arrival repeats
// the device work, but with autoOpenDone already set it posts no opening.
TEST_F(PresenceTest, UnplugAndReplugNeverOpenTheWindowAgain) {
    shell_.initDone = 1;
    Handler().Run(1);
    // A profile is cached first so the test can see the removal clear it to -1.
    ASSERT_TRUE(rig_.session->SetCurrentProfile(2));
    Handler().Run(0);
    Handler().Run(1);
    const std::vector<std::string> expected = {"send 5350 564552",
                                               "reload",
                                               "send 5452 50524F46",
                                               "tray 141",
                                               "post 5350 4F50454E",
                                               "send 4753 0",
                                               "hide",
                                               "tray 128",
                                               "send 5350 564552",
                                               "reload",
                                               "send 5452 50524F46",
                                               "tray 141"};
    EXPECT_EQ(recorder_.Events(), expected);
    EXPECT_EQ(rig_.session->CachedProfile(), -1);  // cleared by the removal, read again on use
}

TEST_F(PresenceTest, NothingChangedOrAlreadyDecidedMeansNoOpening) {
    shell_.initDone = 1;
    Handler().Run(0);  // start-up without a keyboard
    EXPECT_TRUE(recorder_.Events().empty());
    shell_.autoOpenDone = 1;  // "/Start", or no keyboard at start-up
    Handler().Run(1);
    // With autoOpenDone already 1, the arrival still counts the keyboard but posts no opening.
    EXPECT_FALSE(recorder_.Has("post 5350 4F50454E"));
    EXPECT_EQ(shell_.deviceCount, 1);
}

TEST_F(PresenceTest, UnreadableDefaultMatrixIsReportedAndTheOldOneKept) {
    shell_.initDone = 1;
    const auto before = State().defaultMatrix.Copy();
    // From here the simulated keyboard answers with a failing status on every try of the first
    // read.
    rig_.keyboard->AnswerStatus(0xFF, 3);  // every attempt of the first read fails
    Handler().Run(1);
    EXPECT_TRUE(recorder_.Has("message MAIN_DEFAULT_MATRIX_PROMPT"));
    // The matrix stays exactly as it was before the failed read.
    EXPECT_EQ(State().defaultMatrix.Copy(), before);
    EXPECT_TRUE(recorder_.Has("send 5452 50524F46"));  // the arrival goes on
}

// Five reports given back to back must run one at a time, as a peak of 1 concurrent send shows,
// and leave the state of the last one: a keyboard present and its icon set.
TEST_F(PresenceTest, QuickChangesRunOneAtATimeAndEndWithTheLastReport) {
    shell_.initDone = 1;
    for (int count : {1, 0, 1, 0, 1}) {
        Handler().Start(count);
    }
    Handler().WaitIdle();
    EXPECT_EQ(recorder_.MaxConcurrentRuns(), 1);
    EXPECT_EQ(shell_.deviceCount, 1);
    EXPECT_EQ(recorder_.Events().back(), "tray 141");
}

// initDone is never set here, so the arrival's device work runs but the icon waits; Stop must end
// that wait in under 2 s, leave the count at 0 and ignore later reports.
TEST_F(PresenceTest, WaitsForTheWindowAndGivesUpWhenTheProgramQuits) {
    Handler().Start(1);
    // The device work is done before the window is ready; the icon waits for it.
    for (int i = 0; i < 2000 && !recorder_.Has("send 5452 50524F46"); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(recorder_.Has("send 5452 50524F46"));
    // A further 20 ms shows the icon is held back, not merely late.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(recorder_.Has("tray 141"));
    const auto before = std::chrono::steady_clock::now();
    Handler().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_FALSE(recorder_.Has("tray 141"));
    EXPECT_EQ(shell_.deviceCount, 0);
    Handler().Start(1);  // after Stop nothing runs
    EXPECT_EQ(shell_.deviceCount, 0);
}

}  // namespace
}  // namespace q804
