#include "shell/web_context.hpp"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include "base/failure_words.hpp"

namespace korvelin::shell {
namespace {

void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

// A system failure in the user's words; a refusal (a link, another user's folder) as it is.
std::string in_words(const Error& failure) {
    return failure.code != 0 ? words::system_failure(failure.code) : failure.message;
}

}  // namespace

Result<WebKitWebContext*> make_web_context(const std::filesystem::path& folder, const files::Writer& writer) {
    const std::string dir = folder.string();
    // Browsing data holds logins: only the user may read it. Made and narrowed without
    // following a link at its name.
    if (Status made = writer.make_folder(folder); !made)
        return fail(::fmt::format("папка данных окна {} не создана: {}", dir, in_words(made.failure())));
    // A folder left with a wider mode is narrowed too.
    if (Status narrowed = writer.narrow(folder); !narrowed)
        return fail(::fmt::format("папка данных окна {} не закрыта: {}", dir, in_words(narrowed.failure())));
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
