// The bank window's watcher over scripted addresses: what it emits, and what it does to
// the windows, at which probe.
#include <gtest/gtest.h>

#include "bank/site.hpp"
#include "bank/window.hpp"
#include "fake_windows.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;
using Script = std::vector<std::optional<std::string>>;

// Script entries, one address a probe. R lies under the cabinet's path and L is on the site
// outside it, while an empty optional stands for a window that is no longer there.
const std::optional<std::string> R = "https://localhost:8443/mybank/";
const std::optional<std::string> L = "https://localhost:8443/auth/login";
const std::optional<std::string> gone = std::nullopt;

// Three ready probes, as in the program's defaults, so the probe numbers below hold for it too;
// just the pause is shortened.
constexpr bank::WatchTimings kFast{.pause = 1ms, .ready_probes = 3};

// The number after @ counts the addresses read so far, and a gone entry adds nothing to it. The
// third R therefore acts at @3, and a gone right after it is also logged at @3. The JSON is
// compared as text, so its key order matters.
std::string emitted(const std::string& state, int probe) {
    return "emit {\"id\":\"t-bank\",\"state\":\"" + state + "\"} @" + std::to_string(probe);
}

// The watcher's log over `script`, run on this thread until the window is gone.
std::vector<std::string> watch(const Script& script, bool main_open = true) {
    // The call below returns only when the watcher ends, so each script has to finish with gone.
    testing::FakeWindows fake;
    fake.state->script = script;
    if (main_open) fake.set_address("main", "korvelin://app/index.html");
    bank::watch_window_state(fake.windows(), fake.emit(), kFast, testing::kLocalSite);
    return fake.ops();
}

TEST(BankWatcher, ReadyIsActedOnAtTheThirdReadyProbeOnly) {
    // The fourth R adds no line: once ready has been reported, further ready probes are silent.
    EXPECT_EQ(watch({R, R, R, R, gone}),
              (std::vector<std::string>{"hide bank-t-bank @3", "focus main @3", emitted("ready", 3),
                                        emitted("closed", 4)}));
    // Without a main window there is nothing to focus.
    EXPECT_EQ(watch({R, R, R, gone}, false),
              (std::vector<std::string>{emitted("ready", 3), emitted("closed", 3)}));
}

TEST(BankWatcher, ALoginBetweenReadyProbesStartsTheCountAgain) {
    // The count goes 1, 2, then L puts it back to 0, and the next three R are reads 4, 5 and 6, so
    // ready comes at @6. That L is not emitted, because no ready had been reported before it.
    EXPECT_EQ(watch({R, R, L, R, R, R, R, gone}),
              (std::vector<std::string>{"hide bank-t-bank @6", "focus main @6", emitted("ready", 6),
                                        emitted("closed", 7)}));
    // The same after a reported login.
    EXPECT_EQ(watch({R, R, R, L, R, R, L, R, R, R, L, L, gone}),
              (std::vector<std::string>{"hide bank-t-bank @3", "focus main @3", emitted("ready", 3),
                                        "show bank-t-bank @4", "focus bank-t-bank @4", emitted("login", 4),
                                        "hide bank-t-bank @10", "focus main @10", emitted("ready", 10),
                                        "show bank-t-bank @11", "focus bank-t-bank @11", emitted("login", 11),
                                        emitted("closed", 12)}));
}

TEST(BankWatcher, LoginAfterReadyShowsAndFocusesTheWindowAtOnce) {
    // Ready needs three probes in a row, but one L is enough to undo it. The second L is silent,
    // since login is already the reported state.
    EXPECT_EQ(watch({R, R, R, L, L, gone}),
              (std::vector<std::string>{"hide bank-t-bank @3", "focus main @3", emitted("ready", 3),
                                        "show bank-t-bank @4", "focus bank-t-bank @4", emitted("login", 4),
                                        emitted("closed", 5)}));
}

TEST(BankWatcher, ClosedIsToldOnceAndEndsTheWatcherTheFirstLoginNever) {
    // A window that starts on the login page is in the expected state, so its first event is the
    // closing, after two addresses were read.
    EXPECT_EQ(watch({L, L, gone}), std::vector<std::string>{emitted("closed", 2)});
    EXPECT_EQ(watch({gone}), std::vector<std::string>{emitted("closed", 0)});
    // Gone between the probe and the window's hiding: only the events are sent.
    EXPECT_EQ(watch({R, R, R, gone}), (std::vector<std::string>{emitted("ready", 3), emitted("closed", 3)}));
}

TEST(BankWatcher, RunsOnItsOwnThreadAtTheProgramsPace) {
    // The defaults are compared as values, because the watcher below runs with kFast.
    EXPECT_EQ(bank::WatchTimings{}.pause, 700ms);
    EXPECT_EQ(bank::WatchTimings{}.ready_probes, 3);

    testing::FakeWindows fake;
    fake.state->script = Script{L, L, gone};
    bank::start_watcher(fake.windows(), fake.emit(), kFast, testing::kLocalSite);
    // The events come from another thread, so the test has to wait for them. This script yields a
    // single event, closed, so the first one to arrive is also the last.
    ASSERT_TRUE(fake.wait_for([](const testing::FakeWindowsState& s) { return !s.events.empty(); }));
    EXPECT_EQ(fake.events(), std::vector<std::string>{R"({"id":"t-bank","state":"closed"})"});
    // The fake notes which threads read addresses; this thread's id missing from them shows that
    // start_watcher probes on a thread of its own.
    EXPECT_EQ(fake.state->readers.count(std::this_thread::get_id()), 0u);
}

}  // namespace
}  // namespace korvelin
