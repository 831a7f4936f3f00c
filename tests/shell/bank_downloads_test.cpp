// A bank page cannot save files: every download it starts in the real bank window is
// cancelled, and nothing lands in the home or download folder. HOME, the XDG folders and
// the download folder all lie in temp folders of the test.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bank/run.hpp"
#include "bank/site.hpp"
#include "page_driver.hpp"
#include "shell/main_window.hpp"
#include "shell/web_windows.hpp"
#include "support/fake_bank.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;
using testing::FakeBank;
using testing::pump_until;
namespace fs = std::filesystem;

constexpr const char* kLabel = "bank-t-bank";

// How each download the bank window's context started ended.
struct DownloadLog {
    int started = 0;
    int finished = 0;
    std::vector<std::string> failures;  // "cancelled", or WebKit's message
};

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* log = static_cast<DownloadLog*>(data);
    ++log->started;
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer data) {
                         auto* log = static_cast<DownloadLog*>(data);
                         const bool cancelled = error->domain == WEBKIT_DOWNLOAD_ERROR &&
                                                error->code == WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER;
                         log->failures.push_back(cancelled ? "cancelled" : error->message);
                     }),
                     log);
    g_signal_connect(download, "finished",
                     G_CALLBACK(+[](WebKitDownload*, gpointer data) { ++static_cast<DownloadLog*>(data)->finished; }),
                     log);
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under `root` named as the page named its files or holding their bytes.
std::vector<std::string> saved_files(const fs::path& root) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        const bool named = name.find(FakeBank::kLinkedName) != std::string::npos ||
                           name.find(FakeBank::kAttachedName) != std::string::npos;
        bool holding = false;
        if (it->is_regular_file(ec) && it->file_size(ec) < 16 * 1024 * 1024) {
            const std::string text = file_text(it->path());
            holding = text.find(FakeBank::kLinkedBytes) != std::string::npos ||
                      text.find(FakeBank::kAttachedBytes) != std::string::npos;
        }
        if (named || holding) found.push_back(it->path().string());
    }
    return found;
}

TEST(BankWindowDownloads, EveryDownloadOfTheBankPageIsCancelledAndNothingIsSaved) {
    testing::TempDir home;
    testing::TempDir downloads;
    testing::TempDir data;
    testing::TempDir certs;
    const fs::path config = home.path() / ".config";
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads.path().string() << "\"\n";
    // Set before GTK starts, which reads them once.
    testing::ScopedEnv home_env("HOME", home.path().c_str());
    testing::ScopedEnv config_env("XDG_CONFIG_HOME", config.c_str());
    testing::ScopedEnv data_home_env("XDG_DATA_HOME", (home.path() / ".local" / "share").c_str());
    testing::ScopedEnv cache_env("XDG_CACHE_HOME", (home.path() / ".cache").c_str());

    FakeBank bank(certs.path());
    bank::BankSite site = bank::SITES[0];
    site.start_url = bank.origin() + "/files/";
    site.host = "localhost";
    site.trusted_certificate = bank.certificate_pem();

    shell::StartOptions options{
        .data_dir = data.path(), .writer = files::real_writer(), .router = {}, .on_ready = {}, .on_close_request = {}};
    options.router = [](const std::string&, std::string, shell::Reply) { return false; };
    Status started = shell::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    const shell::Windows windows = shell::web_windows();
    ASSERT_TRUE(bank::run::open_window(windows, data.path(), site, files::real_writer()));
    WebKitWebView* view = shell::window_view(kLabel);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(pump_until([&] {
        const char* uri = webkit_web_view_get_uri(view);
        return uri && std::string(uri) == bank.origin() + "/files/" && !webkit_web_view_is_loading(view);
    }, 60s));

    DownloadLog log;
    g_signal_connect(webkit_web_view_get_context(view), "download-started", G_CALLBACK(on_download_started), &log);

    // A link with a `download` name, clicked by the page itself.
    ASSERT_TRUE(windows.evaluate(kLabel, "document.getElementById('link').click(); true", [](Result<std::string>) {}));
    ASSERT_TRUE(pump_until([&] { return log.finished >= 1; }, 30s)) << "started " << log.started;
    // A response sent as an attachment.
    const std::string attached = bank.origin() + "/files/attached";
    webkit_web_view_load_uri(view, attached.c_str());
    ASSERT_TRUE(pump_until([&] { return log.finished >= 2; }, 30s)) << "started " << log.started;

    EXPECT_EQ(log.started, 2);
    EXPECT_EQ(log.failures, (std::vector<std::string>{"cancelled", "cancelled"}));
    // The page may have fetched both files; neither was written anywhere.
    EXPECT_EQ(saved_files(home.path()), std::vector<std::string>{});
    EXPECT_EQ(saved_files(downloads.path()), std::vector<std::string>{});
    shell::stop();
}

}  // namespace
}  // namespace korvelin
