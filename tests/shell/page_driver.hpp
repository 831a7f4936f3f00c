#pragma once
// Drives the real main window from a test: runs the event loop until something happened
// and calls into the page.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "support/timing.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace korvelin::testing {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds or `timeout` passed; gives `done()`.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = kHangGuard);

// Runs `body` as an async function in the page (main world) and gives the JSON text of
// what it returns, or the failure.
Result<std::string> call_in_page(WebKitWebView* view, const std::string& body,
                                 std::chrono::milliseconds timeout = kHangGuard);

// Counts the finished loads and records the address of every load that started.
struct LoadWatch {
    explicit LoadWatch(WebKitWebView* view);
    ~LoadWatch();
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    // Waits until `count` loads have finished in all; false on a failed load or timeout.
    bool wait_finished(int count, std::chrono::milliseconds timeout = kHangGuard);

    WebKitWebView* view;  // nulled when the view is finalized
    unsigned long changed_id = 0;
    unsigned long failed_id = 0;
    int finished = 0;
    std::vector<std::string> started;
    std::string failure;
};

}  // namespace korvelin::testing
