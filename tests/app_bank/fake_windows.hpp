#pragma once
// Windows for the bank connector's tests: an open window is a label with an address, and
// the bank window may follow a script of addresses, one a probe. Every operation is
// logged with the number of addresses read so far ("hide bank-t-bank @3").
#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bank/site.hpp"
#include "bank/window.hpp"
#include "shell/web_windows.hpp"
#include "support/timing.hpp"

namespace korvelin::testing {

// The bank's row as the tests put it on https://localhost:8443.
inline const bank::BankSite kLocalSite{.id = "t-bank",
                                       .name = "Т-Банк",
                                       .start_url = "https://localhost:8443/mybank/",
                                       .host = "localhost",
                                       .path_prefix = "/mybank",
                                       .trusted_certificate = {}};

struct FakeWindowsState {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::string, std::less<>> open;  // label -> address
    // When set, the bank window's addresses, one per read of its address: none is a
    // window gone. The window exists while the next entry is an address.
    std::optional<std::vector<std::optional<std::string>>> script;
    std::string scripted_label = "bank-t-bank";
    std::size_t reads = 0;
    std::vector<std::string> ops;
    std::vector<shell::WebWindowSpec> created;
    std::set<std::thread::id> readers;  // threads that read an address
    std::vector<std::string> events;    // emitted "bank-state" payloads
    Status focus_answer;
};

class FakeWindows {
public:
    std::shared_ptr<FakeWindowsState> state = std::make_shared<FakeWindowsState>();

    shell::Windows windows() const {
        auto s = state;
        shell::Windows w;
        w.exists = [s](std::string_view label) {
            std::lock_guard lock(s->mutex);
            return exists_locked(*s, label);
        };
        w.create = [s](const shell::WebWindowSpec& spec) -> Status {
            std::lock_guard lock(s->mutex);
            log_locked(*s, "create", spec.label);
            s->created.push_back(spec);
            s->open[spec.label] = spec.url;
            return {};
        };
        w.show = [s](std::string_view label) { return op(s, "show", label); };
        w.unminimize = [s](std::string_view label) { return op(s, "unminimize", label); };
        w.hide = [s](std::string_view label) { return op(s, "hide", label); };
        w.focus = [s](std::string_view label) -> Status {
            Status done = op(s, "focus", label);
            std::lock_guard lock(s->mutex);
            return done ? s->focus_answer : done;
        };
        w.destroy = [s](std::string_view label) {
            std::lock_guard lock(s->mutex);
            log_locked(*s, "destroy", label);
            if (auto it = s->open.find(label); it != s->open.end()) s->open.erase(it);
            s->changed.notify_all();
        };
        w.url = [s](std::string_view label) -> Result<std::string> {
            std::lock_guard lock(s->mutex);
            s->readers.insert(std::this_thread::get_id());
            if (s->script && label == s->scripted_label) {
                const std::size_t at = s->reads++;
                s->changed.notify_all();
                if (at < s->script->size() && (*s->script)[at]) return *(*s->script)[at];
                return fail("окно не открыто");
            }
            ++s->reads;
            s->changed.notify_all();
            auto it = s->open.find(label);
            if (it == s->open.end()) return fail(::fmt::format("окно {} не открыто", label));
            return it->second;
        };
        return w;
    }

    // Records every "bank-state" event.
    bank::Emit emit() const {
        auto s = state;
        return [s](std::string_view event, std::string_view payload) {
            std::lock_guard lock(s->mutex);
            if (event == "bank-state") s->events.emplace_back(payload);
            s->ops.push_back(::fmt::format("emit {} @{}", payload, s->reads));
            s->changed.notify_all();
        };
    }

    void set_address(const std::string& label, const std::string& address) {
        std::lock_guard lock(state->mutex);
        state->open[label] = address;
    }

    std::vector<std::string> ops() const {
        std::lock_guard lock(state->mutex);
        return state->ops;
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(state->mutex);
        return state->events;
    }

    // Waits until `done(state)` holds (under the lock); the limit only guards a hang.
    template <class Done>
    bool wait_for(Done done) const {
        std::unique_lock lock(state->mutex);
        return state->changed.wait_for(lock, kHangGuard, [&] { return done(*state); });
    }

    // Every record handed out by windows() or emit() holds the state, so a watcher
    // thread holds it until it ends. Waits until no more than `holders` hold it: then
    // no watcher is left to act. The limit only guards a hang.
    bool wait_let_go(long holders) const {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (state.use_count() > holders) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    static bool exists_locked(const FakeWindowsState& s, std::string_view label) {
        if (s.script && label == s.scripted_label) return s.reads < s.script->size() && (*s.script)[s.reads].has_value();
        return s.open.find(label) != s.open.end();
    }
    static void log_locked(FakeWindowsState& s, std::string_view what, std::string_view label) {
        s.ops.push_back(::fmt::format("{} {} @{}", what, label, s.reads));
    }
    static Status op(const std::shared_ptr<FakeWindowsState>& s, std::string_view what, std::string_view label) {
        std::lock_guard lock(s->mutex);
        log_locked(*s, what, label);
        if (!exists_locked(*s, label)) return fail(::fmt::format("окно {} не открыто", label));
        return {};
    }
};

}  // namespace korvelin::testing
