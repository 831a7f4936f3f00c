#pragma once
// A real bank window logged in on the fake bank at https://localhost, in a temp data
// folder, for tests that drive the page scripts through WebKit.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "bank/run.hpp"
#include "bank/site.hpp"
#include "page_driver.hpp"
#include "shell/main_window.hpp"
#include "shell/web_windows.hpp"
#include "support/fake_bank.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::testing {

class LoggedInBank : public ::testing::Test {
protected:
    static constexpr const char* kLabel = "bank-t-bank";

    void SetUp() override {
        using namespace std::chrono_literals;
        bank_ = std::make_unique<FakeBank>(certs_.path());
        bank_->set_list_delay_ms(0);
        site_ = bank::SITES[0];
        site_.start_url = bank_->origin() + "/mybank/";
        site_.host = "localhost";
        site_.trusted_certificate = bank_->certificate_pem();
        windows_ = shell::web_windows();
        shell::StartOptions options{
            .data_dir = data_.path(), .writer = files::real_writer(), .router = {}, .on_ready = {}, .on_close_request = {}};
        options.router = [](const std::string&, std::string, shell::Reply) { return false; };
        Status started = shell::start(std::move(options));
        ASSERT_TRUE(started) << started.error();

        ASSERT_TRUE(bank::run::open_window(windows_, data_.path(), site_, files::real_writer()));
        ASSERT_TRUE(lands_on("/auth/login")) << address();
        g_signal_connect(view(), "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer count) {
                             ++*static_cast<int*>(count);
                             return TRUE;
                         }),
                         &dialogs_);
        ASSERT_TRUE(windows_.evaluate(kLabel, "document.querySelector('form').submit(); true", [](Result<std::string>) {}));
        ASSERT_TRUE(lands_on("/mybank/")) << address();
        // The cabinet has loaded its account list.
        ASSERT_TRUE(pump_until([&] { return !bank_->api_hits().empty(); }));
        bank_->clear_hits();
    }

    void TearDown() override { shell::stop(); }

    WebKitWebView* view() const { return shell::window_view(kLabel); }
    std::string address() const {
        const char* uri = view() ? webkit_web_view_get_uri(view()) : nullptr;
        return uri ? uri : "";
    }
    // A busy machine may take a long while over a fresh window's first load.
    bool lands_on(const std::string& path) {
        return pump_until([&] { return address() == bank_->origin() + path && !webkit_web_view_is_loading(view()); });
    }

    // Runs `work` on a thread of its own while this one runs the event loop.
    template <class Work>
    auto off_main(Work work) {
        using namespace std::chrono_literals;
        auto done = std::async(std::launch::async, std::move(work));
        EXPECT_TRUE(pump_until([&] { return done.wait_for(0s) == std::future_status::ready; }, 100s));
        return done.get();
    }

    TempDir data_;
    TempDir certs_;
    std::unique_ptr<FakeBank> bank_;
    bank::BankSite site_;
    shell::Windows windows_;
    int dialogs_ = 0;
};

}  // namespace korvelin::testing
