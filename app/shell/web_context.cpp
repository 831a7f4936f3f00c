#include "shell/web_context.hpp"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <sys/stat.h>

#include <cerrno>

#include "base/failure_words.hpp"

namespace korvelin::shell {
namespace {

void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

}  // namespace

Result<WebKitWebContext*> make_web_context(const std::filesystem::path& folder) {
    const std::string dir = folder.string();
    // Browsing data holds logins: only the user may read it.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
        return fail(::fmt::format("папка данных окна {} не создана: {}", dir, words::system_failure(errno)));
    // A folder left by someone else with a wider mode is narrowed too.
    if (::chmod(dir.c_str(), 0700) != 0)
        return fail(::fmt::format("папка данных окна {} не закрыта: {}", dir, words::system_failure(errno)));
    const std::string cache = (folder / "cache").string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", dir.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    // A page whose certificate does not check out is never shown, whatever it is.
    webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // Without a cookie file WebKitGTK 4.1 keeps cookies in memory only, and a bank login
    // would not outlive its window.
    const std::string cookies = (folder / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                                 cookies.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_signal_connect(context, "download-started", G_CALLBACK(cancel_download), nullptr);
    return context;
}

}  // namespace korvelin::shell
