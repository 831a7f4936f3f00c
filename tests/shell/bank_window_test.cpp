// The bank's window for real: a WebKit window on a fake bank at https://localhost with
// the test's own certificate, watched by the bank connector's watcher.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bank/run.hpp"
#include "bank/site.hpp"
#include "bank/window.hpp"
#include "page_driver.hpp"
#include "shell/main_window.hpp"
#include "shell/web_windows.hpp"
#include "support/fake_bank.hpp"
#include "support/temp_dir.hpp"
#include "window_events.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

// The label is "bank-" followed by the site id set below, and view() finds the window by it, so
// the two must change together.
constexpr const char* kLabel = "bank-t-bank";

// What the watcher read and told, in order.
struct WatchLog {
    // Held for each access to the two lists, which the watcher fills while the test reads them.
    std::mutex mutex;
    std::vector<std::string> probes;  // every address read
    struct Event {
        std::string payload;
        // How many addresses had been read when the event was told, so the probe just before it
        // has the index after_probes - 1.
        std::size_t after_probes;
    };
    std::vector<Event> events;
};

class BankWindowReal : public ::testing::Test {
protected:
    // The window functions are wrapped before a watcher gets them, so its address reads and events
    // land in one log. The shell starts last, and a test stops here if it did not start.
    void SetUp() override {
        bank_ = std::make_unique<testing::FakeBank>(certs_.path());
        site_ = bank::BankSite{.id = "t-bank",
                               .name = "Т-Банк",
                               .start_url = bank_->origin() + "/mybank/",
                               .host = "localhost",
                               .path_prefix = "/mybank",
                               .trusted_certificate = bank_->certificate_pem()};
        windows_ = shell::web_windows();
        // The old function is captured before the assignment replaces it, so the wrapper calls the
        // real one and not itself. The log is captured as a shared pointer and outlives the
        // fixture if a callback still holds it.
        windows_.url = [log = log_, read = windows_.url](std::string_view label) {
            // The address is read before the lock is taken, so the log is not locked while the
            // window is being asked. A failed read is logged as an empty address and still counts
            // as a probe.
            Result<std::string> address = read(label);
            std::lock_guard lock(log->mutex);
            log->probes.push_back(address ? *address : "");
            return address;
        };
        emit_ = [log = log_](std::string_view, std::string_view payload) {
            std::lock_guard lock(log->mutex);
            log->events.push_back({std::string(payload), log->probes.size()});
        };
        shell::StartOptions options{
            .data_dir = data_.path(), .writer = files::real_writer(), .router = {}, .on_ready = {}, .on_close_request = {}};
        options.router = [](const std::string&, std::string, shell::Reply) { return false; };
        // Closing the main window goes through the program's own handler, which the test of
        // closing all windows depends on.
        options.on_close_request = [windows = windows_] {
            main::on_window_event(windows, "main", main::WindowEvent::CloseRequested);
        };
        Status started = shell::start(std::move(options));
        ASSERT_TRUE(started) << started.error();
    }

    void TearDown() override { shell::stop(); }

    WebKitWebView* view() const { return shell::window_view(kLabel); }
    // Empty when there is no window or it has no address yet, so callers can compare it without
    // checking for null.
    std::string address() const {
        const char* uri = view() ? webkit_web_view_get_uri(view()) : nullptr;
        return uri ? uri : "";
    }
    // False both for a hidden window and for one that is gone; a test that must tell them apart
    // has to look at view() too.
    bool shown() const { return view() && gtk_widget_get_visible(gtk_widget_get_toplevel(GTK_WIDGET(view()))); }

    // Waits until the window shows `path` of the bank, loaded.
    bool lands_on(const std::string& path) {
        // The address is compared first: without a window it is empty and the comparison fails, so
        // is_loading is not called on a null view.
        return pump_until([&] { return address() == bank_->origin() + path && !webkit_web_view_is_loading(view()); });
    }

    std::vector<std::string> states() {
        std::lock_guard lock(log_->mutex);
        std::vector<std::string> out;
        for (const auto& event : log_->events) out.push_back(event.payload);
        return out;
    }
    // Counts from the start of the test, across watchers: the first event of a second watcher may
    // be number four.
    bool told(std::size_t count) { return pump_until([&] { return states().size() >= count; }); }

    // The last event came at the third cabinet probe in a row.
    ::testing::AssertionResult at_third_ready_probe() {
        std::lock_guard lock(log_->mutex);
        const std::size_t n = log_->events.back().after_probes;
        auto cabinet = [&](std::size_t i) { return log_->probes[i].starts_with(bank_->origin() + "/mybank"); };
        if (n < 3 || !cabinet(n - 1) || !cabinet(n - 2) || !cabinet(n - 3) || (n > 3 && cabinet(n - 4)))
            return ::testing::AssertionFailure() << "ready after probe " << n;
        return ::testing::AssertionSuccess();
    }

    void run_watcher() { bank::start_watcher(windows_, emit_, kPace, site_); }

    // Short enough for a test, yet three probes are still needed before the window counts as
    // ready.
    static constexpr bank::WatchTimings kPace{.pause = 150ms, .ready_probes = 3};

    testing::TempDir data_;
    // Declared before bank_, so the folder with the certificate files is removed after the bank
    // that was given it is destroyed.
    testing::TempDir certs_;
    std::unique_ptr<testing::FakeBank> bank_;
    bank::BankSite site_;
    std::shared_ptr<WatchLog> log_ = std::make_shared<WatchLog>();
    shell::Windows windows_;
    bank::Emit emit_;
};

TEST_F(BankWindowReal, LogsInHidesShowsAgainAndEntersLaterByTheCookie) {
    Result<bool> opened = bank::run::open_window(windows_, data_.path(), site_, files::real_writer());
    ASSERT_TRUE(opened) << opened.error();
    // True means that a new window was made; the end of this test gets false for one that was
    // already open.
    EXPECT_TRUE(*opened);
    // Without the cookie the cabinet sends the window to the form.
    ASSERT_TRUE(lands_on("/auth/login")) << address();
    run_watcher();

    struct stat info {};
    ASSERT_EQ(::stat((data_.path() / "webview" / "t-bank").c_str(), &info), 0);
    // The mask drops the file type bits. Both the site's folder and its parent must be closed to
    // other users.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((data_.path() / "webview").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The user sends the form; the cabinet follows and the window steps aside.
    ASSERT_TRUE(windows_.evaluate(kLabel, "document.querySelector('form').submit(); true", [](Result<std::string>) {}));
    ASSERT_TRUE(told(1));
    EXPECT_EQ(states(), std::vector<std::string>{R"({"id":"t-bank","state":"ready"})"});
    EXPECT_TRUE(at_third_ready_probe());
    EXPECT_FALSE(shown());
    const std::vector<testing::HttpHit> hits = bank_->hits();
    // The browser may ask for the favicon by itself, so it is left out. The rest shows the whole
    // way in: cabinet, redirect to the form, the form sent, cabinet again.
    std::vector<std::string> requests;
    for (const auto& hit : hits)
        if (hit.path != "/favicon.ico") requests.push_back(hit.method + " " + hit.path);
    EXPECT_EQ(requests, (std::vector<std::string>{"GET /mybank/", "GET /auth/login", "POST /auth/login",
                                                   "GET /mybank/"}));

    // The page leaves the cabinet on the same host: the window comes back at once.
    ASSERT_TRUE(windows_.evaluate(kLabel, "location.href = '/about'; true", [](Result<std::string>) {}));
    ASSERT_TRUE(told(2));
    EXPECT_EQ(states()[1], R"({"id":"t-bank","state":"login"})");
    EXPECT_TRUE(shown());

    // The user closes it: told once, and the watcher is done.
    gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view()))));
    ASSERT_TRUE(told(3));
    EXPECT_EQ(states()[2], R"({"id":"t-bank","state":"closed"})");
    // Taken after "closed" was told; if the watcher were still running, the count would grow
    // during the wait below.
    const std::size_t probes = [&] {
        std::lock_guard lock(log_->mutex);
        return log_->probes.size();
    }();
    // The condition is never true, so this pumps the loop for the full four pauses, 600 ms, enough
    // for several more probes.
    pump_until([] { return false; }, 4 * kPace.pause);
    EXPECT_EQ(states().size(), 3u);
    {
        std::lock_guard lock(log_->mutex);
        EXPECT_EQ(log_->probes.size(), probes);
    }

    // A new window enters by the stored cookie, without the form.
    bank_->clear_hits();
    opened = bank::run::open_window(windows_, data_.path(), site_, files::real_writer());
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_TRUE(*opened);
    run_watcher();
    // The log was not cleared with the hits, so the second watcher's first event is the fourth.
    ASSERT_TRUE(told(4));
    EXPECT_EQ(states()[3], R"({"id":"t-bank","state":"ready"})");
    EXPECT_TRUE(at_third_ready_probe());
    ASSERT_TRUE(lands_on("/mybank/")) << address();
    std::vector<std::string> again;
    for (const auto& hit : bank_->hits())
        if (hit.path != "/favicon.ico") {
            again.push_back(hit.method + " " + hit.path);
            // The session cookie from the first login has to be sent with the very first request,
            // or the bank would answer with the form.
            EXPECT_NE(hit.header("Cookie").find(bank_->session_cookie()), std::string::npos);
        }
    EXPECT_EQ(again, std::vector<std::string>{"GET /mybank/"});

    // Brought to the front again, it stays one window.
    opened = bank::run::open_window(windows_, data_.path(), site_, files::real_writer());
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_FALSE(*opened);
    // Entering the cabinet had hidden the window, so opening it again must also show it.
    EXPECT_TRUE(shown());
    // Closed by the program this time, and the watcher reports it just as it did the user's close.
    bank::close_window(windows_, site_);
    ASSERT_TRUE(told(5));
    EXPECT_EQ(states()[4], R"({"id":"t-bank","state":"closed"})");
}

TEST_F(BankWindowReal, ClosingTheMainWindowDestroysEveryBankWindow) {
    // A window for every site of the connector, each on the fake bank.
    for (const bank::BankSite& row : bank::SITES) {
        // Only the id comes from the row; address, host and certificate stay those of the fake
        // bank, so no real site is contacted.
        bank::BankSite site = site_;
        site.id = row.id;
        ASSERT_TRUE(bank::run::open_window(windows_, data_.path(), site, files::real_writer())) << row.id;
        ASSERT_TRUE(pump_until([&] { return shell::window_exists(bank::window_label(row)); })) << row.id;
    }
    ASSERT_TRUE(lands_on("/auth/login")) << address();
    GtkWidget* main_window = gtk_widget_get_toplevel(GTK_WIDGET(shell::main_web_view()));
    // Run() below blocks until the loop ends, so the close is queued now and happens once the loop
    // is turning.
    g_idle_add(
        [](gpointer window) -> gboolean {
            gtk_window_close(GTK_WINDOW(window));
            return G_SOURCE_REMOVE;
        },
        main_window);
    bool stuck = false;
    // If the loop does not end by itself, this sets the flag and quits it, so the test fails
    // instead of hanging.
    const guint guard = g_timeout_add(
        static_cast<guint>(testing::kHangGuard.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        &stuck);
    shell::run();
    ASSERT_FALSE(stuck) << "the event loop did not end with the main window";
    // Reached only when the guard has not fired: a fired one has already removed itself. Left in
    // place, it would later write to a local variable that is gone.
    g_source_remove(guard);
    EXPECT_FALSE(shell::window_exists("main"));
    for (const bank::BankSite& row : bank::SITES) EXPECT_FALSE(shell::window_exists(bank::window_label(row))) << row.id;
}

TEST_F(BankWindowReal, ARowWithoutTheCertificateGetsNoRequestThrough) {
    // The fake bank's certificate is the test's own, so without it in the row WebKit has no reason
    // to accept the connection.
    site_.trusted_certificate.clear();
    ASSERT_TRUE(bank::run::open_window(windows_, data_.path(), site_, files::real_writer()));
    ASSERT_NE(view(), nullptr);
    std::string refused;
    // The load fails asynchronously through the main loop, so connecting after the window was
    // opened still catches it. The plus turns the lambda into the plain function pointer that
    // G_CALLBACK casts.
    g_signal_connect(view(), "load-failed-with-tls-errors",
                     G_CALLBACK(+[](WebKitWebView*, char* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer seen) {
                         *static_cast<std::string*>(seen) = uri ? uri : "?";
                         // FALSE leaves the failure to WebKit's default handling.
                         return FALSE;
                     }),
                     &refused);
    ASSERT_TRUE(pump_until([&] { return !refused.empty(); })) << address();
    EXPECT_EQ(refused, bank_->origin() + "/mybank/");
    // Pumps for another half second, so that a late or repeated request would show up in the hits.
    pump_until([] { return false; }, 500ms);
    EXPECT_TRUE(bank_->hits().empty()) << bank_->requests().size();
    // The page stays out of the cabinet as far as the state goes.
    EXPECT_NE(bank::window_state(windows_, site_), bank::BankWindowState::Closed);
}

TEST_F(BankWindowReal, AWindowWithoutItsDataFolderIsRefusedInRussian) {
    // A file where the browser data folder should be.
    std::ofstream(data_.path() / "webview" / "t-bank") << "x";
    Result<bool> opened = bank::run::open_window(windows_, data_.path(), site_, files::real_writer());
    ASSERT_FALSE(opened);
    const std::string folder = (data_.path() / "webview" / "t-bank").string();
    // The message names the folder twice, once in the window's own part and once in the cause
    // appended to it.
    EXPECT_EQ(opened.error(),
              "окно банка не открылось: папка данных окна " + folder + " не создана: " + folder +
                  " — не папка: на её месте лежит файл");
    // The refusal comes before a window exists, so none is left behind under the label.
    EXPECT_EQ(view(), nullptr);
}

}  // namespace
}  // namespace korvelin
