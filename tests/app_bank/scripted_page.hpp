#pragma once
// A bank page for the runner's tests: the bank window of FakeWindows whose evaluations
// are answered from a script of answers, one an evaluation, the last one repeated.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_windows.hpp"

namespace korvelin::testing {

struct PageAnswer {
    enum class Kind { Json, Later, Threw, Silent, Gone };
    Kind kind = Kind::Json;
    std::string text;
};

inline PageAnswer answer(std::string json) { return {PageAnswer::Kind::Json, std::move(json)}; }
// Answered from another thread a little later, as the window's event loop does.
inline PageAnswer later(std::string json) { return {PageAnswer::Kind::Later, std::move(json)}; }
inline const PageAnswer kThrew{PageAnswer::Kind::Threw, "ReferenceError: x is not defined"};
// Keeps the callback without calling it.
inline const PageAnswer kSilent{PageAnswer::Kind::Silent, {}};
// Drops the callback unanswered, as a destroyed window does.
inline const PageAnswer kGone{PageAnswer::Kind::Gone, {}};

struct ScriptedPageState {
    std::mutex mutex;
    std::deque<PageAnswer> answers;
    std::vector<std::string> scripts;  // every evaluated text, in order
    std::vector<std::function<void(Result<std::string>)>> held;
    // Called with each script before it is answered, outside the lock.
    std::function<void(const std::string&)> on_evaluate;
};

class ScriptedPage {
public:
    std::shared_ptr<ScriptedPageState> state = std::make_shared<ScriptedPageState>();
    FakeWindows fake;

    explicit ScriptedPage(std::deque<PageAnswer> answers = {}) {
        state->answers = std::move(answers);
        fake.set_address("bank-t-bank", "https://localhost:8443/mybank/");
    }

    shell::Windows windows() const {
        shell::Windows w = fake.windows();
        auto s = state;
        w.evaluate = [s, exists = w.exists](std::string_view label, std::string script,
                                            std::function<void(Result<std::string>)> done) -> Status {
            if (!exists(label)) return fail(::fmt::format("окно {} не открыто", label));
            if (s->on_evaluate) s->on_evaluate(script);
            PageAnswer next;
            {
                std::lock_guard lock(s->mutex);
                s->scripts.push_back(std::move(script));
                if (s->answers.empty()) return fail("no answer scripted");
                next = s->answers.size() > 1 ? s->answers.front() : s->answers.back();
                if (s->answers.size() > 1) s->answers.pop_front();
                if (next.kind == PageAnswer::Kind::Silent) s->held.push_back(std::move(done));
            }
            if (next.kind == PageAnswer::Kind::Json) done(next.text);
            if (next.kind == PageAnswer::Kind::Later)
                std::thread([done = std::move(done), text = next.text] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    done(text);
                }).detach();
            if (next.kind == PageAnswer::Kind::Threw) done(fail(next.text));
            return {};
        };
        return w;
    }

    std::vector<std::string> scripts() const {
        std::lock_guard lock(state->mutex);
        return state->scripts;
    }
};

}  // namespace korvelin::testing
