// The real main window on a virtual display: the embedded page under its content
// policy, the command bridge, events, refused navigation and the bank-style windows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/version.hpp"
#include "page_driver.hpp"
#include "router.hpp"
#include "shell/bridge.hpp"
#include "shell/pools.hpp"
#include "shell/main_thread.hpp"
#include "shell/main_window.hpp"
#include "shell/web_windows.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::call_in_page;
using testing::pump_until;

constexpr const char* kPage = "korvelin://app/index.html";

// What the test router saw, shared with the workers that run it.
struct RouterLog {
    // Guards the fields below: commands write them on workers while the test reads them on the
    // main thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<json> violations;
    // Only ever goes up, so once eight callers have arrived a later "gate" call would pass without
    // waiting.
    int gate_waiting = 0;
    bool ran_on_main_thread = false;
};

// The lock is held for the whole command except inside wait_for, which releases it while waiting.
// That is what lets the other "gate" callers come in and raise the count.
Result<std::string> run_test_command(RouterLog& log, const std::string& command, const std::string& args) {
    std::unique_lock lock(log.mutex);
    if (shell::on_main_thread()) log.ran_on_main_thread = true;
    if (command == "report_violation") {
        log.violations.push_back(json::parse(args));
        return std::string("null");
    }
    // "gate" holds every caller until eight are inside at once: only eight workers get there.
    ++log.gate_waiting;
    log.changed.notify_all();
    // With eight callers the first seven sleep here, the eighth makes the count 8 and all of them
    // return "8". With seven workers each would time out and report that only 7 ran at once.
    if (!log.changed.wait_for(lock, testing::kHangGuard, [&] { return log.gate_waiting >= 8; }))
        return fail("only " + std::to_string(log.gate_waiting) + " commands ran at once");
    return std::to_string(log.gate_waiting);
}

// The test's own commands run on the command pool as the real ones do; every other name
// goes to the program's router.
bool test_router(const std::shared_ptr<RouterLog>& log, const commands::App& app, const std::string& command,
                 std::string args, shell::Reply reply) {
    // These two names never reach the program's router. The job owns copies of the log pointer,
    // the name and the arguments, because it runs after this function has returned.
    if (command == "report_violation" || command == "gate") {
        shell::post_command([log, command, args = std::move(args), reply = std::move(reply)] {
            reply(run_test_command(*log, command, args));
        });
        return true;
    }
    // The reply is wrapped to note which thread the answer came on, so the program's own commands
    // are checked as well as the test's. The lock is released before the reply is passed on, so
    // that no shell code runs under it.
    return main::invoke_handler(app, command, std::move(args), [log, reply = std::move(reply)](Result<std::string> r) {
        {
            std::lock_guard lock(log->mutex);
            if (shell::on_main_thread()) log->ran_on_main_thread = true;
        }
        reply(std::move(r));
    });
}

// Reports every content policy violation of the page through the bridge, and keeps them
// in the page as well.
constexpr const char* kViolationReporter = R"JS(
window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => {
  const seen = { directive: e.effectiveDirective, blocked: e.blockedURI };
  window.__violations.push(seen);
  window.__KORVELIN_BRIDGE__.invoke('report_violation', seen);
});
)JS";

// Starts the shell for each test and hands over a main window whose page has finished its first
// load. Member order matters: context_ is built from the path of data_, and state_ from context_,
// so the folder and the context outlive what was made from them.
class ShellWindow : public ::testing::Test {
protected:
    void SetUp() override {
        shell::StartOptions options{
            .data_dir = data_.path(), .writer = files::real_writer(), .router = {}, .on_ready = {}, .on_close_request = {}};
        // The router holds its own share of the log, so a command still running on a worker does
        // not depend on the fixture's pointer.
        options.router = [log = log_, app = commands::App{.context = context_, .state = state_, .emit = shell::emit}](
                             const std::string& command, std::string args, shell::Reply reply) {
            return test_router(log, app, command, std::move(args), std::move(reply));
        };
        Status started = shell::start(std::move(options));
        ASSERT_TRUE(started) << started.error();
        view_ = shell::main_web_view();
        ASSERT_NE(view_, nullptr);
        // Attached before this function pumps the loop, so the first load is recorded: tests can
        // expect it as the first entry of started, and a reload counts as load number two.
        loads_ = std::make_unique<testing::LoadWatch>(view_);
        ASSERT_TRUE(loads_->wait_finished(1)) << "the page did not load: " << loads_->failure;
    }

    void TearDown() override {
        // Disconnects the load handlers while the view still exists, before the shell takes the
        // window down.
        loads_.reset();
        shell::stop();
    }

    // Calls a command through the page's bridge: {"ok": result} or {"err": message}.
    json invoke(const std::string& command, const std::string& args_js = "{}") {
        // The name is quoted by the JSON library, so an empty name or one with spaces arrives
        // unchanged. args_js is pasted in as JavaScript source, which is why "undefined" can be
        // passed: the call becomes invoke("about", undefined).
        Result<std::string> answer = call_in_page(
            view_, "try { return { ok: await window.__KORVELIN_BRIDGE__.invoke(" + json(command).dump() + ", " +
                       args_js + ") }; } catch (e) { return { err: e }; }");
        EXPECT_TRUE(answer) << answer.error();
        return answer ? json::parse(*answer) : json();
    }

    // A page call that fails is recorded as a test failure and gives a null JSON value, so the
    // test goes on to its next check.
    json in_page(const std::string& body) {
        Result<std::string> answer = call_in_page(view_, body);
        EXPECT_TRUE(answer) << answer.error();
        return answer ? json::parse(*answer) : json();
    }

    std::size_t violations_reported() {
        std::lock_guard lock(log_->mutex);
        return log_->violations.size();
    }

    korvelin::testing::TempDir data_;
    context::Context context_ = korvelin::testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
    std::shared_ptr<RouterLog> log_ = std::make_shared<RouterLog>();
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<testing::LoadWatch> loads_;
};

TEST_F(ShellWindow, ServesTheEmbeddedPageUnderItsContentPolicy) {
    // Injected at document start, so the listener is in place before the page's own files are
    // requested and a violation by any of them would be seen.
    WebKitUserScript* reporter =
        webkit_user_script_new(kViolationReporter, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), reporter);
    webkit_user_script_unref(reporter);
    // A script added to the content manager takes effect only for documents loaded later, so the
    // page already on screen has to be loaded again.
    webkit_web_view_reload(view_);
    ASSERT_TRUE(loads_->wait_finished(2)) << "the page did not load again: " << loads_->failure;

    EXPECT_STREQ(webkit_web_view_get_uri(view_), kPage);
    EXPECT_EQ(in_page("return document.title;"), "Корвелин");
    // The page's own files break no rule of the policy.
    EXPECT_EQ(in_page("return window.__violations;"), json::array());
    EXPECT_EQ(invoke("about")["ok"]["version"], kVersion);
    // Checked on this side of the bridge too, so that the two counted below can come only from the
    // blocked loads.
    EXPECT_EQ(violations_reported(), 0u);

    // The policy is in force: an outside image and an outside request are blocked and
    // reported.
    in_page(R"JS(
        const img = new Image();
        img.src = 'https://example.invalid/pixel.png';
        document.body.append(img);
        fetch('https://example.invalid/data').catch(() => {});
        return true;)JS");
    ASSERT_TRUE(pump_until([&] { return violations_reported() >= 2; }))
        << "the blocked loads were not reported; the page saw " << in_page("return window.__violations;");
    std::vector<std::string> directives;
    {
        std::lock_guard lock(log_->mutex);
        for (const json& seen : log_->violations) directives.push_back(seen["directive"]);
    }
    // The image and the request are reported by separate commands, which may run on different
    // workers and finish in either order.
    std::sort(directives.begin(), directives.end());
    EXPECT_EQ(directives, (std::vector<std::string>{"connect-src", "img-src"}));
}

TEST_F(ShellWindow, AboutResolvesWithTheVersionThroughTheBridge) {
    const json about = invoke("about");
    EXPECT_EQ(about["ok"]["version"], kVersion) << about;
    EXPECT_EQ(about["ok"]["banks"].size(), 9u) << about;
    // Whatever the arguments, and with none at all.
    EXPECT_EQ(invoke("about", "{ extra: [1, 2, 3] }")["ok"]["version"], kVersion);
    EXPECT_EQ(invoke("about", "undefined")["ok"]["version"], kVersion);
    // The placeholder page asked the same on its own.
    EXPECT_TRUE(pump_until([&] { return in_page("return document.body.textContent;").dump().find(kVersion) !=
                                        std::string::npos; })) << in_page("return document.documentElement.outerHTML;");
    // The flag is also set by the wrapper in test_router, so this covers the thread on which
    // "about" replied.
    std::lock_guard lock(log_->mutex);
    EXPECT_FALSE(log_->ran_on_main_thread) << "commands must run on the workers";
}

TEST_F(ShellWindow, UnknownCommandRejectsWithItsNameAsSent) {
    // Near misses of a real name must not be trimmed or matched without regard to case. " about"
    // has to come back with its space, so the message then holds two spaces after the colon.
    for (const std::string name : {"overview_x", "About", " about", "about ", "", "Command"}) {
        EXPECT_EQ(invoke(name), json({{"err", "нет такой команды: " + name}})) << "name «" << name << "»";
    }
}

TEST_F(ShellWindow, CommandsRunAtLeastEightAtOnce) {
    // All eight calls start before any is awaited. Awaiting them one by one would leave the first
    // alone at the gate until its wait ran out.
    json answer = in_page(R"JS(
        const calls = Array.from({ length: 8 }, () => window.__KORVELIN_BRIDGE__.invoke('gate', {}));
        try { return { ok: await Promise.all(calls) }; } catch (e) { return { err: e }; })JS");
    // Each call reads the count after the eighth arrival, and nothing raises it further, so every
    // answer is 8.
    EXPECT_EQ(answer, json({{"ok", {8, 8, 8, 8, 8, 8, 8, 8}}}));
}

TEST_F(ShellWindow, BridgeObjectCannotBeReplaced) {
    // Writing to a protected property may throw or be ignored, depending on strict mode; both are
    // accepted and only the outcome counts. The real invoke returns a promise, whose type is
    // 'object', while the forged one would return a string.
    EXPECT_EQ(in_page(R"JS(
        const before = window.__KORVELIN_BRIDGE__;
        try { window.__KORVELIN_BRIDGE__ = {}; } catch (e) {}
        try { window.__KORVELIN_BRIDGE__.invoke = () => 'forged'; } catch (e) {}
        return [Object.isFrozen(before), window.__KORVELIN_BRIDGE__ === before,
                typeof window.__KORVELIN_BRIDGE__.invoke('about') === 'object'];)JS"),
              json({true, true, true}));
}

TEST_F(ShellWindow, EmittedEventsReachPageListeners) {
    // The throwing listener shares its event with the first one. Its error must not disturb that
    // delivery or keep the later bank event from arriving.
    in_page(R"JS(
        window.__got = [];
        window.__stopBooks = window.__KORVELIN_BRIDGE__.listen('books-changed', (p) => __got.push(['books', p]));
        window.__KORVELIN_BRIDGE__.listen('bank-state', (p) => __got.push(['bank', p]));
        window.__KORVELIN_BRIDGE__.listen('books-changed', () => { throw new Error('a broken listener'); });
        return true;)JS");
    // Each check is itself a page call that pumps the loop, so the events are delivered while the
    // test polls for them.
    auto received = [&](std::size_t count) {
        return pump_until([&] { return in_page("return __got.length;").get<std::size_t>() >= count; });
    };

    shell::emit("books-changed", "null");
    // From a worker, as the start-up refresh and the bank watcher do.
    std::thread([] { shell::emit("bank-state", R"({"id":"t-bank","state":"ready"})"); }).join();
    ASSERT_TRUE(received(2)) << in_page("return __got;");
    EXPECT_EQ(in_page("return __got;"),
              json::parse(R"([["books",null],["bank",{"id":"t-bank","state":"ready"}]])"));

    // After unsubscribing, the listener hears nothing more.
    in_page("__stopBooks(); return true;");
    // The event nobody should record goes first and the bank event second. When the bank entry has
    // arrived, the books event had its turn, so a count of exactly 3 shows that the listener is
    // gone without waiting for a silence.
    shell::emit("books-changed", "null");
    shell::emit("bank-state", R"({"id":"t-bank","state":"closed"})");
    ASSERT_TRUE(received(3));
    EXPECT_EQ(in_page("return __got[2];"), json::parse(R"(["bank",{"id":"t-bank","state":"closed"}])"));
    EXPECT_EQ(in_page("return __got.length;"), 3);
}

// Records the address of every navigation the main view is asked to decide on.
gboolean record_navigation(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
    auto* seen = static_cast<std::vector<std::string>*>(data);
    auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&params[2]));
    // The parameters are the view, the decision and its type. Response decisions are of another
    // class and must not reach the cast below; ordinary navigations and new windows both carry a
    // navigation action.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&params[1]));
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
        seen->push_back(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    }
    // TRUE keeps the hook installed for the next emission.
    return TRUE;
}

TEST_F(ShellWindow, RefusesToLeaveTheApp) {
    std::vector<std::string> asked;
    const guint signal = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
    // A hook on the signal rather than a handler on the view: decide-policy stops at the first
    // handler that returns TRUE, so a handler connected after the window's own might never be
    // called.
    const gulong hook = g_signal_add_emission_hook(signal, 0, record_navigation, &asked, nullptr);
    // The marker lives in the page's window object and would be lost if the document were
    // replaced, even by a fresh load of the same address.
    in_page("window.__marker = 'still here'; return true;");

    struct Attempt {
        std::string target;
        std::string from_page;  // empty: the program itself loads the address
    };
    // Covers the ways out: setting the address, location.assign, a clicked link, a link to a new
    // window and a load started by the program. Targets are compared as exact strings, so each is
    // written in full, including the slash after the port.
    const Attempt attempts[] = {
        {"http://127.0.0.1:8123/", "location.href = 'http://127.0.0.1:8123/';"},
        {"https://example.com/bank", "location.assign('https://example.com/bank');"},
        {"https://example.com/link",
         "const a = document.createElement('a'); a.href = 'https://example.com/link'; document.body.append(a); "
         "a.click();"},
        {"https://example.com/popup",
         "const a = document.createElement('a'); a.href = 'https://example.com/popup'; a.target = '_blank'; "
         "document.body.append(a); a.click();"},
        {"https://example.com/direct", ""},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.target);
        if (attempt.from_page.empty())
            webkit_web_view_load_uri(view_, attempt.target.c_str());
        else
            in_page(attempt.from_page + " return true;");
        // The decision is asked for asynchronously. Without this wait the checks below could pass
        // simply because nothing had happened yet.
        ASSERT_TRUE(pump_until([&] { return std::find(asked.begin(), asked.end(), attempt.target) != asked.end(); }))
            << "the navigation never reached the window; asked: " << json(asked);
        // A round trip through the page comes back after anything the navigation started.
        EXPECT_EQ(in_page("return window.__marker;"), "still here");
        EXPECT_STREQ(webkit_web_view_get_uri(view_), kPage);
    }
    // New windows are refused too.
    EXPECT_EQ(in_page("return window.open('https://example.com/') === null;"), true);
    g_signal_remove_emission_hook(signal, hook);

    // Refusal has to come before loading begins: an outside load that started and was then stopped
    // would leave a second entry here.
    EXPECT_EQ(loads_->started, std::vector<std::string>{kPage}) << "only the first load of the page may start";
    EXPECT_EQ(in_page("return window.__marker;"), "still here");
    EXPECT_EQ(invoke("about")["ok"]["version"], kVersion);
}

TEST_F(ShellWindow, WebWindowKeepsItsOwnDataAndEvaluatesScripts) {
    const std::filesystem::path folder = data_.path() / "webview" / "test-bank";
    // Used three times under the same label: to open the window, to be refused while it is open,
    // and to open it again after it was destroyed.
    shell::WebWindowSpec spec{.label = "bank-test",
                              .url = "about:blank",
                              .title = "Банк — Корвелин",
                              .width = 800,
                              .height = 600,
                              .data_dir = folder,
                              .trusted_certificate = {},
                              .trusted_host = {},
                              .writer = files::real_writer()};
    Status created = shell::create_web_window(spec);
    ASSERT_TRUE(created) << created.error();
    Status again = shell::create_web_window(spec);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "окно bank-test уже открыто");

    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits, so a directory with st_mode 040700 compares as 0700:
    // access for the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((data_.path() / "webview" / "main").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Joins the two ways a script can fail: a refusal comes back at once as a Status, while an
    // error inside the script arrives later through the callback. The callback runs from the event
    // loop, hence the pumping.
    auto evaluate = [&](const std::string& script) -> Result<std::string> {
        std::optional<Result<std::string>> answer;
        Status started = shell::evaluate_script("bank-test", script, [&](Result<std::string> r) { answer = std::move(r); });
        if (!started) return std::move(started).take_error();
        if (!pump_until([&] { return answer.has_value(); })) return fail("no answer to " + script);
        return *answer;
    };
    struct Case {
        std::string script;
        std::string json;
    };
    for (const Case& c : std::vector<Case>{
             {"1 + 2", "3"},
             {"({ a: [1, 'x'], b: null })", R"({"a":[1,"x"],"b":null})"},
             {"undefined", "null"},
             {"document.title = 'Вход'; document.title", R"("Вход")"},
             // No bridge and no message channel in such a window.
             {"typeof window.__KORVELIN_BRIDGE__", R"("undefined")"},
             {"typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.korvelin)",
              R"("undefined")"},
         }) {
        Result<std::string> value = evaluate(c.script);
        ASSERT_TRUE(value) << c.script << ": " << value.error();
        // Both sides are parsed first, so spacing and key order in the answer do not matter.
        EXPECT_EQ(json::parse(*value), json::parse(c.json)) << c.script;
    }
    Result<std::string> thrown = evaluate("throw new Error('сломано')");
    ASSERT_FALSE(thrown);
    EXPECT_NE(thrown.error().find("сломано"), std::string::npos) << thrown.error();

    // Operations from a worker wait for the main thread.
    std::promise<Result<std::string>> from_worker;
    std::future<Result<std::string>> url = from_worker.get_future();
    // The main thread must keep pumping while this thread asks. Joining it straight away would
    // block the very loop that window_url waits for.
    std::thread worker([&] {
        from_worker.set_value(shell::window_url("bank-test"));
        // Setting the promise does not wake GLib. Without this call pump_until could sleep on
        // although the answer is there, until some other event or its timer came.
        g_main_context_wakeup(nullptr);
    });
    const bool answered =
        pump_until([&] { return url.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    worker.join();
    ASSERT_TRUE(answered);
    Result<std::string> address = url.get();
    ASSERT_TRUE(address) << address.error();
    EXPECT_EQ(*address, "about:blank");

    EXPECT_TRUE(shell::hide_window("bank-test"));
    EXPECT_TRUE(shell::show_window("bank-test"));
    EXPECT_TRUE(shell::unminimize_window("bank-test"));
    EXPECT_TRUE(shell::focus_window("bank-test"));
    EXPECT_TRUE(shell::focus_window("main"));

    // The label is dropped at once, without a turn of the loop: the checks that follow expect the
    // window to be gone and later calls to name it as not open.
    shell::destroy_window("bank-test");
    EXPECT_FALSE(shell::window_exists("bank-test"));
    EXPECT_TRUE(shell::window_exists("main"));
    Result<std::string> gone = shell::window_url("bank-test");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "окно bank-test не открыто");
    // The refusal comes through the Status, so the callback has nothing to report here.
    Status no_eval = shell::evaluate_script("bank-test", "1", [](Result<std::string>) {});
    ASSERT_FALSE(no_eval);
    EXPECT_EQ(no_eval.error(), "окно bank-test не открыто");
    shell::destroy_window("bank-test");  // nothing to destroy: nothing happens

    // The folder outlives the window, and a new window takes it up again.
    EXPECT_TRUE(std::filesystem::exists(folder));
    EXPECT_TRUE(shell::create_web_window(spec));
    EXPECT_TRUE(shell::window_exists("bank-test"));
}

TEST_F(ShellWindow, ClosingTheMainWindowRunsTheHookAndEndsTheLoop) {
    // Undoes the start made by SetUp, because the hooks can be given only through StartOptions.
    // The load watch goes first, while its view is still alive.
    loads_.reset();
    shell::stop();
    int ready = 0;
    int close_requests = 0;
    shell::StartOptions options{
        .data_dir = data_.path(), .writer = files::real_writer(), .router = {}, .on_ready = {}, .on_close_request = {}};
    // The program's own router is used directly, since this test does not look at the log.
    options.router = main::router_for(commands::App{.context = context_, .state = state_, .emit = shell::emit});
    options.on_ready = [&] { ++ready; };
    // As the bank connector's hook will: the bank window goes with the main window.
    options.on_close_request = [&] {
        ++close_requests;
        shell::destroy_window("bank-test");
    };
    Status started = shell::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(shell::create_web_window({.label = "bank-test",
                                          .url = "about:blank",
                                          .title = "Банк",
                                          .width = 400,
                                          .height = 300,
                                          .data_dir = data_.path() / "webview" / "test-bank",
                                          .trusted_certificate = {},
                                          .trusted_host = {},
                                          .writer = files::real_writer()}));
    ASSERT_TRUE(pump_until([&] { return ready > 0; })) << "the ready hook never ran";

    // The user closes the main window while the loop runs; a stuck loop is ended by the
    // guard and reported.
    GtkWidget* main_window = gtk_widget_get_toplevel(GTK_WIDGET(shell::main_web_view()));
    // Queued so that the close happens inside shell::run(), as a user's click would.
    // gtk_window_close sends a delete event, so the window's close handling runs; destroying the
    // widget would skip it.
    g_idle_add([](gpointer window) -> gboolean {
        gtk_window_close(GTK_WINDOW(window));
        return G_SOURCE_REMOVE;
    }, main_window);
    bool stuck = false;
    const guint guard = g_timeout_add(static_cast<guint>(testing::kHangGuard.count()), [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        // Ends the loop from inside, so a window that fails to end it gives a failed test and not
        // a hang.
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }, &stuck);
    shell::run();
    ASSERT_FALSE(stuck) << "the event loop did not end with the main window";
    // Reached only if the guard did not fire, so its id is still valid. It has to go before this
    // function returns, because it points at the local flag.
    g_source_remove(guard);

    // The wait above only needed one call. The exact counts, taken after the loop has ended, show
    // that neither hook ran a second time.
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(close_requests, 1);
    EXPECT_EQ(shell::main_web_view(), nullptr);
    EXPECT_FALSE(shell::window_exists("main"));
    // The close hook destroyed this window; had the hook been skipped, the bank window could have
    // outlived the main one.
    EXPECT_FALSE(shell::window_exists("bank-test"));
}

}  // namespace
}  // namespace korvelin
