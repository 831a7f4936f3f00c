#pragma once
// The bank's window as the interface sees it: closed, on the bank's login pages, or on
// its cabinet pages; and the watcher that reports each change as "bank-state".
#include <chrono>
#include <functional>
#include <string_view>

#include "bank/site.hpp"
#include "records/bank_entry.hpp"
#include "shell/web_windows.hpp"

namespace korvelin::bank {

using records::BankWindowState;

// Delivers an event to the main window: its name and its payload as JSON text.
using Emit = std::function<void(std::string_view event, std::string_view payload_json)>;

// The watcher's pace: a probe each `pause`; "ready" is acted on at the `ready_probes`-th
// ready probe in a row, so a page passing through the cabinet on its way elsewhere does
// not hide the window.
struct WatchTimings {
    std::chrono::milliseconds pause{700};
    int ready_probes = 3;
};

// Destroys the site's window when there is one.
void close_window(const shell::Windows& windows, const BankSite& site);

// Closed without a window; ready on an https page of the site's host under its cabinet
// prefix; login otherwise, an unreadable address included. Never fails.
BankWindowState window_state(const shell::Windows& windows, const BankSite& site);

// The watcher's body: probes the window until it is gone, hides it once the user is in
// the cabinet and shows it again when the bank asks for a login, and emits each change
// (never the first "login"); its last act is the "closed" event.
void watch_window_state(const shell::Windows& windows, const Emit& emit, const WatchTimings& timings,
                        const BankSite& site);

// Starts watch_window_state on a detached thread of its own, with copies of everything.
void start_watcher(shell::Windows windows, Emit emit, WatchTimings timings, BankSite site);

}  // namespace korvelin::bank
