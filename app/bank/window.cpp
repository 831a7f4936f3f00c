/*
 * Turns the address shown in a bank window into one of three states and lets a polling loop act on
 * the changes. Each probe works the state out afresh from the window; the loop remembers just the
 * last state it reported and the current run of ready probes. On a change the windows are
 * rearranged first and the event is emitted after. The loop ends when the window is gone.
 */
#include "bank/window.hpp"

#include <string>
#include <thread>
#include <utility>

#include "net/url.hpp"
#include "records/json.hpp"

namespace korvelin::bank {
namespace {

constexpr std::string_view kStateEvent = "bank-state";
constexpr std::string_view kMainWindow = "main";

bool on_cabinet_page(const net::UrlParts& page, const BankSite& site) {
    return page.scheme == "https" && page.host == site.host && page.path.starts_with(site.path_prefix);
}

void emit_state(const Emit& emit, const BankSite& site, BankWindowState state) {
    emit(kStateEvent, records::to_json(records::BankStateEvent{.id = site.id, .state = state}));
}

// Failures are ignored: the next probe sees the window as it is.
void follow_state(const shell::Windows& windows, const std::string& label, BankWindowState state) {
    // The window may have been closed since the probe that gave `state`.
    if (!windows.exists(label)) return;
    if (state == BankWindowState::Ready) {
        (void)windows.hide(label);
        if (windows.exists(kMainWindow)) (void)windows.focus(kMainWindow);
    } else if (state == BankWindowState::Login) {
        (void)windows.show(label);
        (void)windows.focus(label);
    }
}

}  // namespace

void close_window(const shell::Windows& windows, const BankSite& site) {
    const std::string label = window_label(site);
    if (windows.exists(label)) windows.destroy(label);
}

BankWindowState window_state(const shell::Windows& windows, const BankSite& site) {
    const std::string label = window_label(site);
    if (!windows.exists(label)) return BankWindowState::Closed;
    Result<std::string> address = windows.url(label);
    // The window can also vanish between the check above and this call; that reads as a login
    // once, and the next probe finds it closed.
    if (!address) return BankWindowState::Login;
    Result<net::UrlParts> page = net::url_parts(*address);
    return page && on_cabinet_page(*page, site) ? BankWindowState::Ready : BankWindowState::Login;
}

void watch_window_state(const shell::Windows& windows, const Emit& emit, const WatchTimings& timings,
                        const BankSite& site) {
    const std::string label = window_label(site);
    // The window opens on a login page as far as the interface knows: that is not told.
    BankWindowState reported = BankWindowState::Login;
    int ready_in_a_row = 0;
    for (;;) {
        std::this_thread::sleep_for(timings.pause);
        const BankWindowState state = window_state(windows, site);
        // Handled ahead of the comparisons below, so a closed window is reported at once and
        // without waiting for repeated probes.
        if (state == BankWindowState::Closed) {
            emit_state(emit, site, state);
            return;
        }
        // Any other state restarts the count. With three probes needed, ready, ready, login, ready
        // leaves it at 1, and the window stays up.
        ready_in_a_row = state == BankWindowState::Ready ? ready_in_a_row + 1 : 0;
        if (state == reported) continue;
        // `reported` stays unchanged here, so the next ready probe still counts as a change. Going
        // back to login has no such delay.
        if (state == BankWindowState::Ready && ready_in_a_row < timings.ready_probes) continue;
        follow_state(windows, label, state);
        emit_state(emit, site, state);
        reported = state;
    }
}

void start_watcher(shell::Windows windows, Emit emit, WatchTimings timings, BankSite site) {
    // A detached thread cannot be joined and may outlive the caller's objects, so the lambda owns
    // its copies.
    std::thread([windows = std::move(windows), emit = std::move(emit), timings, site = std::move(site)] {
        watch_window_state(windows, emit, timings, site);
    }).detach();
}

}  // namespace korvelin::bank
